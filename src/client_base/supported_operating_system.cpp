#include "client_base/supported_operating_system.h"

#include <stdexcept>
#include <utility>

namespace tavrel::client_base {

using fundamentals::OsCompatibility;

namespace {

struct SystemNames {
  const char* slug;
  const char* name;
};

SystemNames namesOf(OsCompatibility compatibility) {
  switch (compatibility) {
    case OsCompatibility::Windows:
      return {"windows", "Windows"};
    case OsCompatibility::MacOs:
      return {"osx", "macOS"};
    case OsCompatibility::Linux:
      return {"linux", "Linux"};
  }
  fundamentals::enum_traits::throwUnrecognisedConversion("OsCompatibility", compatibility);
}

OsCompatibility compatibilityOfSlug(const std::string& slug) {
  if (slug == "linux") return OsCompatibility::Linux;
  if (slug == "osx") return OsCompatibility::MacOs;
  if (slug == "windows") return OsCompatibility::Windows;
  return OsCompatibility{0};
}

auto asUnsigned(OsCompatibility compatibility) { return static_cast<std::uint32_t>(compatibility); }

}  // namespace

SupportedOperatingSystem::SupportedOperatingSystem(OsCompatibility compatibility,
                                                   fundamentals::Optional<std::string> versions)
    : compatibility_{compatibility},
      slug_{namesOf(compatibility).slug},
      name_{namesOf(compatibility).name},
      versions_{std::move(versions)} {}

SupportedOperatingSystem::SupportedOperatingSystem(OsCompatibility compatibility, std::string slug, std::string name,
                                                   fundamentals::Optional<std::string> versions)
    : compatibility_{compatibility}, slug_{std::move(slug)}, name_{std::move(name)}, versions_{std::move(versions)} {}

SupportedOperatingSystem::SupportedOperatingSystem(std::string slug, std::string name)
    : compatibility_{compatibilityOfSlug(slug)}, slug_{std::move(slug)}, name_{std::move(name)} {}

std::set<SupportedOperatingSystem> SupportedOperatingSystem::fromOsCompatibility(OsCompatibility compatibility) {
  std::set<SupportedOperatingSystem> systems;
  for (const auto single : {OsCompatibility::Linux, OsCompatibility::MacOs, OsCompatibility::Windows}) {
    if ((asUnsigned(compatibility) & asUnsigned(single)) != 0) {
      systems.emplace(single, fundamentals::nullopt);
    }
  }
  return systems;
}

bool SupportedOperatingSystem::operator<(const SupportedOperatingSystem& other) const {
  return asUnsigned(compatibility_) < asUnsigned(other.compatibility_);
}

bool SupportedOperatingSystem::operator==(const SupportedOperatingSystem& other) const {
  return compatibility_ == other.compatibility_ && slug_ == other.slug_;
}

}  // namespace tavrel::client_base
