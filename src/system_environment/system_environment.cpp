#include "system_environment/system_environment.h"

#include "fundamentals/constants.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <array>

namespace tavrel::system_environment {

using service_library::ApplicationEnvironment;
using service_library::Logger;
namespace constants = fundamentals::constants;

std::set<file_system::Path> allTavrelExePaths(const file_system::Path& installationFolder) {
  return {privilegedServiceExePath(installationFolder), tavrelClientExePath(installationFolder), tavrelOverlayExePath(),
          tavrelUpdaterExePath()};
}

file_system::Path privilegedServiceExePath(const file_system::Path& installationFolder) {
  return installationFolder / file_system::Path(constants::privilegedServiceExecutable);
}

file_system::Path tavrelClientExePath(const file_system::Path& installationFolder) {
  return installationFolder / file_system::Path(constants::clientExecutable);
}

file_system::Path tavrelOverlayExePath() {
  return file_system::Path(ApplicationEnvironment::GetRedistributablePackagePath()) / "overlay" /
         "ZARN Tavrel Overlay.app";
}

file_system::Path tavrelUpdaterExePath() {
  return file_system::Path(ApplicationEnvironment::GetGlobalRedistributablePackagePath()) /
         file_system::Path(constants::updaterExecutable);
}

DriverVersions gpuDriverVersions() {
  Logger::Debug("GPU driver version detection is not implemented on macOS.");
  static const DriverVersions unknown{{GpuVendors::Nvidia, fundamentals::nullopt},
                                      {GpuVendors::Amd, fundamentals::nullopt}};
  return unknown;
}

fundamentals::Optional<std::string> country() {
  Logger::Debug("Geolocation support is not implemented on macOS.");
  return fundamentals::nullopt;
}

std::ostream& operator<<(std::ostream& stream, GpuVendors vendor) {
  return stream << fundamentals::enum_traits::formatName(vendor);
}

}  // namespace tavrel::system_environment

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<system_environment::GpuVendors>::toValueName(const system_environment::GpuVendors& value) {
  static constexpr std::array<std::string_view, 3> names{"Nvidia", "Amd", "Intel"};
  return nameInSequence("GpuVendors", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
