#pragma once
// Where the executables of the client's programs are, and what is known about the machine's
// graphics drivers and country. On this platform drivers and country are not probed: the
// answers say nothing is known.
//
//   for (const auto& executable : system_environment::allTavrelExePaths(installFolder)) lock(executable);
//   auto versions = system_environment::gpuDriverVersions();   // Nvidia and Amd, both unknown

#include "file_system/path.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "fundamentals/version.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace tavrel::system_environment {

enum class GpuVendors : std::int32_t {
  Nvidia = 0,
  Amd = 1,
  Intel = 2,
};

using DriverVersions = std::map<GpuVendors, fundamentals::Optional<fundamentals::Version>>;

// The privileged service, the client, the overlay application and the updater.
std::set<file_system::Path> allTavrelExePaths(const file_system::Path& installationFolder);
file_system::Path privilegedServiceExePath(const file_system::Path& installationFolder);
file_system::Path tavrelClientExePath(const file_system::Path& installationFolder);
file_system::Path tavrelOverlayExePath();
file_system::Path tavrelUpdaterExePath();

DriverVersions gpuDriverVersions();
fundamentals::Optional<std::string> country();

std::ostream& operator<<(std::ostream& stream, GpuVendors vendor);

}  // namespace tavrel::system_environment

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::system_environment::GpuVendors> {
  static std::string toValueName(const system_environment::GpuVendors& value);
};
