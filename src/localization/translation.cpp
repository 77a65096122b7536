#include "localization/translation.h"

#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/language.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "json/serializer.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include <fmt/format.h>

#include <array>

namespace tavrel::localization {

namespace string_algorithms = fundamentals::string_algorithms;
using service_library::Logger;

namespace {

constexpr std::array<std::string_view, 22> keys{
    "application_name",
    "tray_icon__open",
    "tray_icon__exit",
    "tray_icon__bubble",
    "updater__error",
    "updater__progress",
    "comm_service_lost__error_appname",
    "database_load__error",
    "error_popup__title_appname",
    "database_upgrade__error_appname",
    "application_renderer__error_appname",
    "updater__available_appname",
    "updater__available_title_appname",
    "jump_list__exit",
    "jump_list__owned_games",
    "jump_list__settings",
    "jump_list__friends_online",
    "jump_list__messages",
    "jump_list__show",
    "jump_list__hide",
    "jump_list__downloads",
    "jump_list__featured",
};

// "{0}" stands for the application name.
constexpr std::array<std::string_view, 22> defaults{
    "{0}",
    "Open",
    "Exit",
    "{0} minimized, click to re-open, right-click to close",
    "There was a problem with updating the application. You can always download the latest version from:",
    "{0} is updating",
    "Connection to {0} Communication Service was lost and could not be restored! {0} will now shutdown.",
    "Failed to load game database.",
    "{0} - Error",
    "There was a problem reading your local {0} database, and it had to be reset. You can use the Scan & Import "
    "functionality to re-add your games to {0}. Your save games, achievements and game time data are safely stored "
    "on our servers and were not affected.",
    "There was a problem with application's renderer. {0} will now shutdown. You can report the issue at {1}.",
    "An update for {0} is available for download. Click 'OK' to proceed or 'Cancel' to update later.",
    "{0} - update available",
    "Exit",
    "Owned games",
    "Settings",
    "Friends online",
    "Messages",
    "Show",
    "Hide",
    "Downloads",
    "Store",
};

std::string lookUp(const std::string& key, const file_system::Path& file, const std::string& fallback) {
  if (!file_system::fileExists(file)) {
    Logger::Error("Translation file '{}' does not exist. Returning default.", file.string());
    return fallback;
  }
  try {
    Poco::JSON::Object::Ptr translations(new Poco::JSON::Object);
    if (json::Serializer::Deserialize(translations, file.string()) && translations->has(key))
      return translations->get(key).convert<std::string>();
    Logger::Error("No translation for item '{}' in file '{}'.", key, file.string());
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not read '{}' from '{}'.", key, file.string());
  }
  return fallback;
}

}  // namespace

std::string localizationKey(LocalizationItem item) {
  return fundamentals::enum_traits::nameInSequence("LocalizationItem", keys, item);
}

std::string defaultTranslation(LocalizationItem item) {
  return fmt::format(fmt::runtime(fundamentals::enum_traits::nameInSequence("LocalizationItem", defaults, item)),
                     string_algorithms::toString(std::wstring(fundamentals::constants::applicationName)),
                     supportSiteAddress);
}

std::string translationFor(LocalizationItem item, const fundamentals::language::Language& language,
                           const Replacements& replacements) {
  const auto file =
      fundamentals::path_algorithms::appendPath(service_library::ApplicationEnvironment::GetResourceDirectoryPath(),
                                                "web", "locales", language.code(), jsonFileName);
  return translationFor(item, file_system::Path(file), replacements);
}

std::string translationFor(LocalizationItem item, const file_system::Path& translationFile,
                           const Replacements& replacements) {
  const auto key = localizationKey(item);
  auto text = lookUp(key, translationFile, defaultTranslation(item));
  for (const auto& [name, value] : replacements) {
    if (!string_algorithms::replaceAll(text, "%" + name + "%", value))
      Logger::Error("Replacement of variable '{}' with '{}' for translation '{}' failed", name, value, key);
  }
  return text;
}

std::string translationFor(LocalizationItem item, const fundamentals::language::Language& language,
                           const std::pair<std::string, std::string>& replacement) {
  return translationFor(item, language, Replacements{replacement});
}

}  // namespace tavrel::localization
