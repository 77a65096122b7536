#include "localization/translation.h"

#include "file_system/path.h"
#include "fundamentals/language.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace tavrel;
using fundamentals::language::Language;
using localization::LocalizationItem;
using localization::Replacements;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

namespace {

namespace fs = std::filesystem;

std::string logOf(const std::function<void()>& action) {
  static const bool started = [] {
    service_library::Logger::Start("localization_tests", (test_support::temporaryRoot() / "localization.log").string(),
                                   "1.0", "today", {}, 8, 1, 5, service_library::ConsoleChannelStream::NoConsole,
                                   false);
    return true;
  }();
  (void)started;
  const std::string marker = "---- localization marker ----";
  service_library::Logger::Info("{}", marker);
  action();
  const auto logs = service_library::Logger::GetRecentLogs();
  return logs.substr(logs.rfind(marker) + marker.size());
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct TranslationFile : ::testing::Test {
  TemporaryFolder folder;
  file_system::Path file(const std::string& contents) {
    const auto path = folder.path() / "native.json";
    writeTextFile(path, contents);
    return file_system::Path(path.string());
  }
};

TEST(LocalizationItems, KeysAndDefaultTexts) {
  EXPECT_EQ(localization::localizationKey(LocalizationItem::ApplicationName), "application_name");
  EXPECT_EQ(localization::defaultTranslation(LocalizationItem::ApplicationName), "ZARN Tavrel");
  EXPECT_EQ(localization::localizationKey(LocalizationItem::JumpListFeatured), "jump_list__featured");
  EXPECT_EQ(localization::defaultTranslation(LocalizationItem::JumpListFeatured), "Store");
  EXPECT_EQ(localization::defaultTranslation(LocalizationItem::ErrorPopupTitle), "ZARN Tavrel - Error");
  EXPECT_EQ(localization::defaultTranslation(LocalizationItem::CommServiceLostError),
            "Connection to ZARN Tavrel Communication Service was lost and could not be restored! ZARN Tavrel will "
            "now shutdown.");
  EXPECT_EQ(localization::defaultTranslation(LocalizationItem::ApplicationRendererError),
            "There was a problem with application's renderer. ZARN Tavrel will now shutdown. You can report the "
            "issue at " +
                std::string(localization::supportSiteAddress) + ".");
  EXPECT_EQ(fmt::format("{}", LocalizationItem::TrayIconOpen), "tray_icon__open");

  for (const int outside : {-1, 22}) {
    try {
      localization::localizationKey(static_cast<LocalizationItem>(outside));
      ADD_FAILURE();
    } catch (const std::logic_error& error) {
      EXPECT_EQ(std::string(error.what()), "Unrecognised conversion of the strong enumeration type LocalizationItem(" +
                                               std::to_string(outside) + ") to its weak type mapping.");
    }
    EXPECT_THROW(localization::defaultTranslation(static_cast<LocalizationItem>(outside)), std::logic_error);
  }
}

TEST(Translation, MissingTranslationFileOfALanguageGivesTheDefault) {
  const Language language("ja-JP");
  const auto expectedPath =
      service_library::ApplicationEnvironment::GetResourceDirectoryPath() + "/web/locales/ja-JP/native.json";
  std::string text;
  const auto log =
      logOf([&] { text = localization::translationFor(LocalizationItem::JumpListSettings, language, Replacements{}); });
  EXPECT_EQ(text, "Settings");
  EXPECT_EQ(countOf(log, "Translation file '" + expectedPath + "' does not exist. Returning default."), 1u) << log;
}

TEST(Translation, FileOfALanguageInTheResourceFolder) {
  const fs::path resources = service_library::ApplicationEnvironment::GetResourceDirectoryPath();
  const bool createdResources = !fs::exists(resources);
  const auto languageFolder = resources / "web" / "locales" / "pl-PL";
  writeTextFile(languageFolder / "native.json", R"({"error_popup__title_appname":"%appName% - Błąd"})");

  const auto text = localization::translationFor(LocalizationItem::ErrorPopupTitle, Language("pl-PL"),
                                                 std::pair<std::string, std::string>("appName", "Tavrel"));

  fs::remove_all(createdResources ? resources : languageFolder);
  EXPECT_EQ(text, "Tavrel - Błąd");
}

TEST_F(TranslationFile, TranslationsWithPlaceholders) {
  const auto translations =
      file(R"({"error_popup__title_appname":"%appName% / %appName%","jump_list__exit":"100% %x"})");
  EXPECT_EQ(localization::translationFor(LocalizationItem::ErrorPopupTitle, translations, {{"appName", "Tavrel"}}),
            "Tavrel / Tavrel");
  EXPECT_EQ(localization::translationFor(LocalizationItem::JumpListExit, translations, {}), "100% %x");
  // Inserted text is not searched again.
  EXPECT_EQ(localization::translationFor(LocalizationItem::ErrorPopupTitle, translations, {{"appName", "%appName%"}}),
            "%appName% / %appName%");
}

TEST_F(TranslationFile, PlaceholderMissingFromTheText) {
  const auto translations = file("{}");
  std::string text;
  const auto log = logOf([&] {
    text = localization::translationFor(LocalizationItem::DatabaseUpgradeError, translations,
                                        {{"appName", "ZARN Tavrel"}});
  });
  EXPECT_EQ(text, localization::defaultTranslation(LocalizationItem::DatabaseUpgradeError));
  EXPECT_EQ(countOf(log,
                    "Replacement of variable 'appName' with 'ZARN Tavrel' for translation "
                    "'database_upgrade__error_appname' failed"),
            1u)
      << log;
}

TEST_F(TranslationFile, EveryFailureFallsBackToTheDefault) {
  struct Case {
    std::string contents;
    std::string expectedLine;
  };
  const std::vector<Case> cases{
      {"{}", "No translation for item 'jump_list__settings' in file '"},
      {"", "No translation for item 'jump_list__settings' in file '"},
      {"{\"jump_list__settings\": ", "No translation for item 'jump_list__settings' in file '"},
      {R"({"jump_list__settings": null})", "Could not read 'jump_list__settings' from '"},
  };
  for (const auto& [contents, expectedLine] : cases) {
    SCOPED_TRACE(contents);
    const auto translations = file(contents);
    std::string text;
    const auto log =
        logOf([&] { text = localization::translationFor(LocalizationItem::JumpListSettings, translations, {}); });
    EXPECT_EQ(text, "Settings");
    EXPECT_EQ(countOf(log, expectedLine + translations.string() + "'"), 1u) << log;
  }
}

}  // namespace
