#pragma once
// Which operating system and word size the program runs on, as the names in which the client
// describes itself and in which game data names what it needs ("macOS Sonoma", "win10",
// "64"). The content system matches depots against `supportedOperatingSystems` and
// `osBitnesses`.
//
//   auto system = platform::operatingSystem();         // asks anew on every call
//   fmt::format("{} x{}", system, platform::osBitness());   // "macOS Tahoe x64"
//   enum_traits::EnumTraits<platform::OperatingSystem>::tryFromValueName("win10");
//
// The release comes from the platform layer's report of the macOS release the programs
// target (see platform/os_version).

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

class QOperatingSystemVersion;

namespace tavrel::fundamentals::platform {

enum class OperatingSystem : std::int32_t {
  osx108,
  osx109,
  osx1010,
  osx1011,
  osx1012,
  osx1013,
  osx1014,
  osx1015,
  macOSBigSur,
  macOSMonterey,
  macOSVentura,
  macOSSonoma,
  macOSSequoia,
  macOSTahoe,
  osxUnrecognized,
  winxp,
  vista,
  win7,
  win8,
  win81,
  win10,
  win11,
  winUnrecognized,
  unsupported,
};

enum class OsBitness : std::int32_t { bits32, bits64 };

using fundamentals::operator<<;

OperatingSystem operatingSystem();
OsBitness osBitness();

// Every value but "unsupported", in ascending order.
const std::vector<OperatingSystem>& supportedOperatingSystems();
const std::vector<OsBitness>& osBitnesses();

// Both throw `TracedError` "Unknown platform." for "unsupported" and for numbers outside the
// enumeration.
bool isMacOs(OperatingSystem system);
bool isWindows(OperatingSystem system);

// Whether the program runs under the Wine compatibility layer; nothing detects it here.
class WineInfo {
public:
  WineInfo() = default;

  bool isDetected() const;
  const std::string& version() const;

private:
  mutable std::mutex mutex_;
  bool detected_ = false;
  std::string version_;
};

namespace internals {

// The classification of one reported release; `operatingSystem` applies it to the running one.
OperatingSystem operatingSystemFor(const QOperatingSystemVersion& version);

}  // namespace internals

}  // namespace tavrel::fundamentals::platform

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::platform::OperatingSystem> {
  static std::string toValueName(const platform::OperatingSystem& value);
  static Optional<platform::OperatingSystem> tryFromValueName(const std::string_view& name);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::platform::OsBitness> {
  static std::string toValueName(const platform::OsBitness& value);
  static Optional<platform::OsBitness> tryFromValueName(const std::string_view& name);
};
