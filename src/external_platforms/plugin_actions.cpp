#include "external_platforms/plugin_actions.h"

#include <utility>

namespace tavrel::external_platforms_fundamentals {

std::string featureNames(Feature features) {
  static constexpr std::pair<std::uint32_t, std::string_view> names[] = {{0x1, "ImportInstalledGames"},
                                                                         {0x2, "ImportOwnedGames"},
                                                                         {0x4, "LaunchGame"},
                                                                         {0x8, "InstallGame"},
                                                                         {0x20, "UninstallGame"},
                                                                         {0x40, "ImportAchievements"},
                                                                         {0x80, "ImportGameTime"},
                                                                         {0x100, "Chat"},
                                                                         {0x200, "ImportFriends"},
                                                                         {0x400, "ImportUsers"},
                                                                         {0x800, "VerifyGame"},
                                                                         {0x1000, "ShutdownPlatformClient"},
                                                                         {0x2000, "LaunchPlatformClient"},
                                                                         {0x4000, "ImportGameLibrarySettings"},
                                                                         {0x8000, "ImportOsCompatibility"},
                                                                         {0x10000, "ImportUserPresence"},
                                                                         {0x20000, "ImportLocalSize"},
                                                                         {0x40000, "ImportSubscriptions"},
                                                                         {0x80000, "ImportSubscriptionGames"}};
  std::string text;
  for (const auto& [bit, name] : names) {
    if ((static_cast<std::uint32_t>(features) & bit) == 0) continue;
    if (!text.empty()) text += '|';
    text += name;
  }
  return text;
}

}  // namespace tavrel::external_platforms_fundamentals
