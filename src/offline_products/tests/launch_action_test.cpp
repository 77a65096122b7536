#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fundamentals/bad_optional_access.h"
#include "fundamentals/string_algorithms.h"
#include "offline_products/launch_action.h"
#include "offline_products/mini_manifest.h"
#include "sql_fundamentals/play_task.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "tests/support/thrown_message.h"

namespace tavrel::offline_products {
namespace {

using testing::HasSubstr;

Poco::JSON::Object::Ptr object(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

LaunchAction read(const std::string& text) { return LaunchAction("Game", *object(text), "fileDir", "/games/g"); }

std::string failureOf(const std::string& text) {
  try {
    read(text);
  } catch (const std::exception& error) {
    if (const auto* traced = dynamic_cast<const error_handling::TracedError*>(&error)) return traced->message();
    return error.what();
  }
  return "no failure";
}

TEST(LaunchActionReading, ReadsFileAndLinkTasksAsTheObjectGivesThem) {
  const auto file = read(R"({"type":"filetask","category":"Game","name":"Run","path":"bin/game","arguments":"-x",
      "workingDir":"bin","link":"http://ignored","isPrimary":true,"isHidden":"false","runAsAdmin":1})");
  EXPECT_EQ(file.type, LaunchType::fileTask);
  EXPECT_EQ(file.category, LaunchCategory::game);
  EXPECT_EQ(file.productTitle, "Game");
  EXPECT_EQ(file.path, "bin/game");
  EXPECT_EQ(file.arguments, "-x");
  EXPECT_EQ(file.workingDir, "bin");
  EXPECT_EQ(file.link, "");
  EXPECT_TRUE(file.isPrimary);
  EXPECT_FALSE(file.isHidden);
  EXPECT_TRUE(file.runAsAdmin);

  const auto link = read(R"({"type":"URLTask","category":"Launcher ","path":"p","arguments":"a","workingDir":"w",
      "link":"","Link":"http://second","url":"http://last"})");
  EXPECT_EQ(link.type, LaunchType::urlTask);
  EXPECT_EQ(link.category, LaunchCategory::other);
  EXPECT_EQ(link.link, "http://second");
  EXPECT_EQ(link.path, "");
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.workingDir, "fileDir");
  EXPECT_EQ(read(R"({"type":"URLTask","url":"http://u"})").link, "http://u");
  EXPECT_EQ(read(R"({"type":"URLTask","url":"http://u"})").category, LaunchCategory::undefined);
}

TEST(LaunchActionReading, NamesAnUnnamedPrimaryTaskPlay) {
  EXPECT_EQ(read(R"({"type":"FileTask","path":"g","isPrimary":true})").name, "Play");
  EXPECT_EQ(read(R"({"type":"FileTask","path":"g"})").name, "");
}

TEST(LaunchActionReading, RejectsInvalidTasks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"path":"g"})", "Missing Type from play task."},
      {R"({"type":"File","path":"g"})", "Unknown type supplied to play task."},
      {R"({"type":"FileTask"})", "The play task has a File launch type without a path value."},
      {R"({"type":"URLTask"})", "The play task has a URL launch type without a link value."},
      {R"({"type":"FileTask","path":"g","additionalPaths":{}})", "Additional paths aren't an array. Object: "},
      {R"({"type":"FileTask","path":"g","additionalPaths":[{"type":"registry","path":"HKLM"}]})",
       "Registry AdditionalPath has to have specified valueName"},
      {R"({"type":"FileTask","path":"g","additionalPaths":[{"type":"disk","path":"x"}]})",
       "Unrecognized AdditionalPathType value: disk"},
      {R"({"type":"FileTask","path":"g","additionalPaths":[{"path":"x"}]})", "Failed to locate JSON field 'type'"},
      // Game data must not start or aim at anything outside the game folder.
      {R"({"type":"FileTask","path":"/bin/sh"})", "leaves the game folder"},
      {R"({"type":"FileTask","path":"bin/../../other/run"})", "leaves the game folder"},
      {R"({"type":"FileTask","path":"g","workingDir":"/tmp"})", "leaves the game folder"},
      {R"({"type":"FileTask","path":"g","workingDir":".."})", "leaves the game folder"},
      {R"({"type":"FileTask","path":"g","additionalPaths":[{"type":"filesystemPath","path":"../saves"}]})",
       "leaves the game folder"},
      {R"({"type":"FileTask","path":"g","additionalPaths":[{"type":"filesystemPath","path":"<?HOME?>/../x"}]})", ""},
  };
  for (const auto& [text, expected] : cases) {
    const auto failure = failureOf(text);
    EXPECT_NE(failure, "no failure") << text;
    EXPECT_THAT(failure, HasSubstr(expected)) << text;
  }
}

TEST(LaunchActionReading, ExpandsTaggedAdditionalPathsAndKeepsRegistryEntries) {
  const auto task = read(R"({"type":"FileTask","path":"g","additionalPaths":[
      {"type":"filesystemPath","path":"<?INSTALL?>/saves"},{"type":"filesystemPath","path":"data/x"},
      {"type":"registry","path":"HKCU/Game","valueName":null},{"type":"registry","path":"HKCU/G","valueName":"v"}]})");
  ASSERT_EQ(task.additionalPaths.size(), 4u);
  EXPECT_EQ(task.additionalPaths[0], AdditionalPath(AdditionalPathType::filesystemPath, "/games/g/saves", {}));
  EXPECT_EQ(task.additionalPaths[1].path, "data/x");
  EXPECT_EQ(task.additionalPaths[2], AdditionalPath(AdditionalPathType::registry, "HKCU/Game", {}));
  EXPECT_FALSE(task.additionalPaths[3] == AdditionalPath(AdditionalPathType::registry, "HKCU/G", {}));
}

TEST(LaunchActionEquality, ComparesWhatIsLaunchedOnly) {
  const auto base = read(R"({"type":"FileTask","path":"g","name":"A","isPrimary":true})");
  EXPECT_EQ(base, read(R"({"type":"FileTask","path":"g","name":"B","runAsAdmin":true})"));
  EXPECT_NE(base, read(R"({"type":"FileTask","path":"g","arguments":"-x"})"));
  EXPECT_NE(base, read(R"({"type":"FileTask","path":"g","category":"tool"})"));
  EXPECT_NE(base, read(R"({"type":"FileTask","path":"h"})"));
}

TEST(LaunchParameters, JoinWithOneBlank) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"a", "b", "a b"}, {"", "b", "b"}, {"-x", "", "-x "}, {"", "", ""}};
  for (auto [parameters, further, expected] : cases) {
    concatenateLaunchParameters(parameters, further);
    EXPECT_EQ(parameters, expected);
  }
}

TEST(LaunchCategoryText, NamesEachCategoryAndRejectsOtherNumbers) {
  EXPECT_EQ(fundamentals::string_algorithms::toString(LaunchCategory::linked_executable), "linked_executable");
  EXPECT_EQ(fundamentals::string_algorithms::toString(LaunchCategory::other), "other");
  try {
    fundamentals::string_algorithms::toString(static_cast<LaunchCategory>(9));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type LaunchCategory(9) to its weak type mapping.");
  }
}

TEST(PlayTaskRecords, SkipHiddenTasksAndMatchBackToTheirTask) {
  MiniManifestContents contents("/games/g");
  contents.productId = fundamentals::ProductId("42");
  contents.playTasks = {read(R"({"type":"FileTask","path":"a","name":"A","isHidden":true})"),
                        read(R"({"type":"FileTask","path":"b","name":"B","arguments":"-b"})"),
                        read(R"({"type":"FileTask","path":"c","name":"C","isPrimary":true})")};
  const fundamentals::GameReleaseKey key("zarn_42");
  const auto records = convertMiniManifestToPlayTasks(contents, key);
  ASSERT_EQ(records.size(), 2u);
  const auto& second = *records.find(sql_fundamentals::PlayTask(key, {}, 2));
  EXPECT_EQ(second.type(), sql_fundamentals::PlayTaskType::BuiltIn);
  EXPECT_EQ(second.executablePath(), "/games/g/b");
  EXPECT_EQ(second.label(), "B");
  const auto& third = *records.find(sql_fundamentals::PlayTask(key, {}, 3));
  EXPECT_EQ(third.type(), sql_fundamentals::PlayTaskType::BuiltInPrimary);
  EXPECT_TRUE(third.isPrimary());

  EXPECT_EQ(contents.launchAction(second).name, "B");
  EXPECT_EQ(contents.launchAction(third).name, "C");
  EXPECT_EQ(covertMiniManifestToUserPlayTasks(contents).playTasks().size(), 2u);

  const sql_fundamentals::PlayTask noPath(key, {}, 2, {}, "-b", "B", sql_fundamentals::PlayTaskType::BuiltIn, false);
  EXPECT_THROW(contents.launchAction(noPath), fundamentals::BadOptionalAccess);
  const sql_fundamentals::PlayTask otherArguments(key, {}, 2, "/games/g/b", "-z", "B",
                                                  sql_fundamentals::PlayTaskType::BuiltIn, false);
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { contents.launchAction(otherArguments); }),
            "Failed to find matching launch action for zarn_42 play task order 2.");
}

}  // namespace
}  // namespace tavrel::offline_products
