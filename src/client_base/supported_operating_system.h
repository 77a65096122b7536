#pragma once
// `SupportedOperatingSystem`: an operating system that a product supports, as the store and
// the games database describe it (compatibility flag, slug, display name, versions text).
//
//   auto systems = SupportedOperatingSystem::fromOsCompatibility(OsCompatibility{7});
//   // Windows, macOS, Linux: one entry per compatibility, in that order
//   SupportedOperatingSystem fromData{"osx", "Mac OS X"};   // compatibility MacOs

#include <set>
#include <string>

#include "fundamentals/optional.h"
#include "fundamentals/os_compatibility.h"

namespace tavrel::client_base {

class SupportedOperatingSystem {
public:
  // Slug and name of the single system; any other compatibility throws `std::logic_error`.
  SupportedOperatingSystem(fundamentals::OsCompatibility compatibility, fundamentals::Optional<std::string> versions);
  SupportedOperatingSystem(fundamentals::OsCompatibility compatibility, std::string slug, std::string name,
                           fundamentals::Optional<std::string> versions);
  // From the games database's "slug" and "name"; an unknown slug gives compatibility 0.
  SupportedOperatingSystem(std::string slug, std::string name);

  static std::set<SupportedOperatingSystem> fromOsCompatibility(fundamentals::OsCompatibility compatibility);

  fundamentals::OsCompatibility compatibility() const { return compatibility_; }
  const std::string& slug() const { return slug_; }
  const std::string& name() const { return name_; }
  const fundamentals::Optional<std::string>& versions() const { return versions_; }

  // Ordered by compatibility alone; equal when compatibility and slug are.
  bool operator<(const SupportedOperatingSystem& other) const;
  bool operator==(const SupportedOperatingSystem& other) const;

private:
  fundamentals::OsCompatibility compatibility_;
  std::string slug_;
  std::string name_;
  fundamentals::Optional<std::string> versions_;
};

}  // namespace tavrel::client_base
