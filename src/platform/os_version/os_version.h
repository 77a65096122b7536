#pragma once
// Stand-in for the platform's report of the running system's release. The programs are
// built for macOS, and code that depends on the release (product compatibility, user
// agents, problem reports) must behave as on the macOS release they target; that release is
// a setting: TAVREL_TARGET_MACOS_VERSION ("major[.minor[.micro]]", for example "15.4"),
// else the newest release the programs know.
//
//   auto version = os_version::targetMacOsVersion();   // {26, 0, 0} without the setting

#include <optional>
#include <string_view>

namespace tavrel::platform::os_version {

struct MacOsVersion {
  int major = 0;
  int minor = 0;
  int micro = 0;
};

inline constexpr MacOsVersion newestKnownMacOsVersion{26, 0, 0};
inline constexpr const char* targetVersionVariable = "TAVREL_TARGET_MACOS_VERSION";

// Reads the environment on every call; a missing or malformed setting gives the newest.
MacOsVersion targetMacOsVersion();

// "major[.minor[.micro]]" of non-negative decimal numbers; empty for anything else.
std::optional<MacOsVersion> parseMacOsVersion(std::string_view text);

}  // namespace tavrel::platform::os_version
