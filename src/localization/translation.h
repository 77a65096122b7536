#pragma once
// Translations of the few texts that native code shows itself (tray icon, jump list,
// native dialogs, the updater's dialogs). Each `LocalizationItem` has a key in the
// language's translation file "<resources>/web/locales/<code>/native.json" and a
// built-in English text used whenever the lookup fails. "%name%" placeholders in a
// text are replaced by the given (name, value) pairs.
//
//   auto title = localization::translationFor(LocalizationItem::ErrorPopupTitle, language,
//                                             std::pair<std::string, std::string>("appName", name));
//   auto exit = localization::translationFor(LocalizationItem::JumpListExit, language, Replacements{});
//
// Every failure falls back to the English text and is logged; nothing is thrown.

#include "fundamentals/enum_traits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::fundamentals::language {
class Language;
}

namespace tavrel::file_system {
class Path;
}

namespace tavrel::localization {

enum class LocalizationItem : std::int32_t {
  ApplicationName = 0,
  TrayIconOpen = 1,
  TrayIconExit = 2,
  TrayIconBubble = 3,
  UpdaterError = 4,
  UpdaterProgress = 5,
  CommServiceLostError = 6,
  DatabaseLoadError = 7,
  ErrorPopupTitle = 8,
  DatabaseUpgradeError = 9,
  ApplicationRendererError = 10,
  UpdaterAvailable = 11,
  UpdaterAvailableTitle = 12,
  JumpListExit = 13,
  JumpListOwnedGames = 14,
  JumpListSettings = 15,
  JumpListFriendsOnline = 16,
  JumpListMessages = 17,
  JumpListShow = 18,
  JumpListHide = 19,
  JumpListDownloads = 20,
  JumpListFeatured = 21,
};

// The file name of a language's translation file.
inline constexpr std::string_view jsonFileName = "native.json";

// The store's support site named by the renderer-failure text; a value of the deployment.
inline constexpr std::string_view supportSiteAddress = "https://support.zarn.com";

using Replacements = std::vector<std::pair<std::string, std::string>>;

// The item's key in the translation file and its built-in English text; a value outside
// the enumeration throws `std::logic_error`.
std::string localizationKey(LocalizationItem item);
std::string defaultTranslation(LocalizationItem item);

std::string translationFor(LocalizationItem item, const fundamentals::language::Language& language,
                           const Replacements& replacements);
std::string translationFor(LocalizationItem item, const file_system::Path& translationFile,
                           const Replacements& replacements);
std::string translationFor(LocalizationItem item, const fundamentals::language::Language& language,
                           const std::pair<std::string, std::string>& replacement);

}  // namespace tavrel::localization

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::localization::LocalizationItem> {
  static std::string toValueName(const localization::LocalizationItem& item) {
    return localization::localizationKey(item);
  }
  static std::string toDescription(const localization::LocalizationItem& item) {
    return localization::defaultTranslation(item);
  }
};
