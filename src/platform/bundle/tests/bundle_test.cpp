#include "platform/bundle/bundle.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel::platform::bundle {
namespace {

using test_support::TemporaryFolder;
using test_support::writeTextFile;

const char* const infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleName</key>
  <string>Game</string>
  <key>Nested</key>
  <dict><key>CFBundleShortVersionString</key><string>9.9</string></dict>
  <key>CFBundleShortVersionString</key>
  <string>1.2.3</string>
  <key>Count</key>
  <integer>4</integer>
</dict>
</plist>
)";

TEST(Bundle, ReadsTopLevelTextValues) {
  TemporaryFolder folder;
  const auto app = folder.path() / "Game.app";
  writeTextFile(app / "Contents" / "Info.plist", infoPlist);

  EXPECT_EQ(infoDictionaryValue(app.string(), "CFBundleShortVersionString"), "1.2.3");
  EXPECT_EQ(infoDictionaryValue(app.string(), "CFBundleName"), "Game");
  EXPECT_EQ(infoDictionaryValue(app.string(), "Count"), std::nullopt);
  EXPECT_EQ(infoDictionaryValue(app.string(), "Missing"), std::nullopt);
}

TEST(Bundle, MissingOrBrokenDictionariesGiveNothing) {
  TemporaryFolder folder;
  const auto broken = folder.path() / "Broken.app";
  writeTextFile(broken / "Contents" / "Info.plist", "<plist><dict><key>x</key>");
  const auto empty = folder.path() / "Empty.app";
  std::filesystem::create_directories(empty);

  EXPECT_EQ(infoDictionaryValue(broken.string(), "x"), std::nullopt);
  EXPECT_EQ(infoDictionaryValue(empty.string(), "x"), std::nullopt);
  EXPECT_EQ(infoDictionaryValue((folder.path() / "None.app").string(), "x"), std::nullopt);
  EXPECT_FALSE(canOpen((folder.path() / "None.app").string()));
}

TEST(Bundle, PackagesAreFoldersWithABundleExtensionOrADictionary) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder.path() / "Game.app");
  std::filesystem::create_directories(folder.path() / "Plain");
  writeTextFile(folder.path() / "Tool" / "Contents" / "Info.plist", infoPlist);
  writeTextFile(folder.path() / "File.app", "not a folder");

  EXPECT_TRUE(isPackage((folder.path() / "Game.app").string()));
  EXPECT_TRUE(isPackage((folder.path() / "Tool").string()));
  EXPECT_FALSE(isPackage((folder.path() / "Plain").string()));
  EXPECT_FALSE(isPackage((folder.path() / "File.app").string()));
}

}  // namespace
}  // namespace tavrel::platform::bundle
