#include "fundamentals/platform.h"

#include <array>

#include <QOperatingSystemVersion>
#include <QString>

#include "error_handling/traced_error.h"
#include "platform/os_version/os_version.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals::platform {

namespace {

constexpr std::array<std::string_view, 24> operatingSystemNames{
    "osx108",        "osx109",      "osx1010",         "osx1011",        "osx1012",         "osx1013",
    "osx1014",       "osx1015",     "macOS Big Sur",   "macOS Monterey", "macOS Ventura",   "macOS Sonoma",
    "macOS Sequoia", "macOS Tahoe", "osxUnrecognized", "winxp",          "vista",           "win7",
    "win8",          "win81",       "win10",           "win11",          "winUnrecognized", "unsupported"};

constexpr std::array<std::string_view, 2> bitnessNames{"32", "64"};

constexpr int firstWindows = static_cast<int>(OperatingSystem::winxp);
constexpr int unsupportedNumber = static_cast<int>(OperatingSystem::unsupported);

constexpr int windows11FirstBuild = 22000;

// Qt's comparisons hold only between versions of the same kind of system.
bool below(const QOperatingSystemVersion& version, const QOperatingSystemVersion& boundary) {
  return version < boundary;
}

bool reaches(const QOperatingSystemVersion& version, const QOperatingSystemVersion& boundary) {
  return version >= boundary;
}

OperatingSystem macOsFor(const QOperatingSystemVersion& version) {
  const int major = version.majorVersion();
  if (major > 26) return OperatingSystem::osxUnrecognized;
  if (major == 26) return OperatingSystem::macOSTahoe;
  if (major >= 16) return OperatingSystem::osxUnrecognized;
  if (major == 15) return OperatingSystem::macOSSequoia;
  if (major == 14) return OperatingSystem::macOSSonoma;
  if (major == 13) return OperatingSystem::macOSVentura;
  if (major == 12) return OperatingSystem::macOSMonterey;
  if (reaches(version, QOperatingSystemVersion::MacOSBigSur)) return OperatingSystem::macOSBigSur;
  if (reaches(version, QOperatingSystemVersion::MacOSCatalina)) return OperatingSystem::osx1015;
  if (reaches(version, QOperatingSystemVersion::MacOSMojave)) return OperatingSystem::osx1014;
  if (reaches(version, QOperatingSystemVersion::MacOSHighSierra)) return OperatingSystem::osx1013;
  return OperatingSystem::osx1012;
}

OperatingSystem windowsFor(const QOperatingSystemVersion& version) {
  if (reaches(version, QOperatingSystemVersion::Windows10)) {
    return version.microVersion() >= windows11FirstBuild ? OperatingSystem::win11 : OperatingSystem::win10;
  }
  if (reaches(version, QOperatingSystemVersion::Windows8_1)) return OperatingSystem::win81;
  if (reaches(version, QOperatingSystemVersion::Windows8)) return OperatingSystem::win8;
  return OperatingSystem::win7;
}

int checkedNumber(OperatingSystem system) {
  const auto number = static_cast<int>(system);
  if (number < 0 || number >= unsupportedNumber) {
    throw error_handling::TracedError{"Unknown platform."};
  }
  return number;
}

}  // namespace

namespace internals {

OperatingSystem operatingSystemFor(const QOperatingSystemVersion& version) {
  if (below(version, QOperatingSystemVersion::Windows7) || below(version, QOperatingSystemVersion::MacOSSierra)) {
    return OperatingSystem::unsupported;
  }
  switch (version.type()) {
    case QOperatingSystemVersion::MacOS:
      return macOsFor(version);
    case QOperatingSystemVersion::Windows:
      return windowsFor(version);
    default:
      return OperatingSystem::unsupported;
  }
}

}  // namespace internals

OperatingSystem operatingSystem() {
  const auto target = ::tavrel::platform::os_version::targetMacOsVersion();
  const QOperatingSystemVersion version{QOperatingSystemVersion::MacOS, target.major, target.minor, target.micro};
  service_library::Logger::Trace("Detected operating system: '{}', version: '{}.{}.{}'.", version.name().toStdString(),
                                 version.majorVersion(), version.minorVersion(), version.microVersion());
  return internals::operatingSystemFor(version);
}

OsBitness osBitness() { return OsBitness::bits64; }

const std::vector<OperatingSystem>& supportedOperatingSystems() {
  static const std::vector<OperatingSystem> systems = [] {
    std::vector<OperatingSystem> result;
    for (int number = 0; number < unsupportedNumber; ++number) {
      result.push_back(static_cast<OperatingSystem>(number));
    }
    return result;
  }();
  return systems;
}

const std::vector<OsBitness>& osBitnesses() {
  static const std::vector<OsBitness> bitnesses{OsBitness::bits32, OsBitness::bits64};
  return bitnesses;
}

bool isMacOs(OperatingSystem system) { return checkedNumber(system) < firstWindows; }

bool isWindows(OperatingSystem system) { return checkedNumber(system) >= firstWindows; }

bool WineInfo::isDetected() const {
  const std::lock_guard lock{mutex_};
  return detected_;
}

const std::string& WineInfo::version() const {
  const std::lock_guard lock{mutex_};
  return version_;
}

}  // namespace tavrel::fundamentals::platform

namespace tavrel::fundamentals::enum_traits {

using platform::OperatingSystem;
using platform::OsBitness;

std::string EnumTraits<OperatingSystem>::toValueName(const OperatingSystem& value) {
  return nameInSequence("OperatingSystem", platform::operatingSystemNames, value);
}

Optional<OperatingSystem> EnumTraits<OperatingSystem>::tryFromValueName(const std::string_view& name) {
  return findInSequence<OperatingSystem>(platform::operatingSystemNames, name);
}

std::string EnumTraits<OsBitness>::toValueName(const OsBitness& value) {
  return nameInSequence("OsBitness", platform::bitnessNames, value);
}

Optional<OsBitness> EnumTraits<OsBitness>::tryFromValueName(const std::string_view& name) {
  return findInSequence<OsBitness>(platform::bitnessNames, name);
}

}  // namespace tavrel::fundamentals::enum_traits
