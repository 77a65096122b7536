#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "fundamentals/constants.h"
#include "offline_products/mini_manifest.h"
#include "offline_products/tests/game_folder_files.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/temporary_root.h"
#include "tests/support/thrown_message.h"

namespace tavrel::offline_products {
namespace {

using fundamentals::Optional;
using fundamentals::ProductId;
using testing::HasSubstr;
using testing::Not;
using testing_support::GameFolder;

class RecordingReports : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override { messages.push_back(report.message); }
  std::vector<std::string> messages;
};

std::string baseGame(const std::string& id, const std::string& extra = "") {
  return R"({"gameId":)" + id + R"(,"rootGameId":")" + id + R"(","name":"Base","language":"English",)" +
         R"("playTasks":[{"type":"FileTask","path":"bin/game","isPrimary":true,"category":"game"}])" + extra + "}";
}

class GameInfoLoading : public testing::Test {
protected:
  void SetUp() override {
    auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
    reporter.setEnabled(true);
    reporter.setMinimumInterval(std::chrono::seconds(0));
    previous_ = reporter.setTransport(reports_);
    game_.writeExecutable("bin/game");
  }
  void TearDown() override { problem_reporter::legacy::ProblemReporter::Instance().setTransport(previous_); }

  MiniManifestContents load(Optional<ProductId> expected = {}) {
    return MiniManifestLoader(std::move(expected), game_.string()).loadMiniManifests();
  }
  std::string failure(Optional<ProductId> expected = {}) {
    return test_support::messageOf<MiniManifestLoadingError>([&] { load(expected); });
  }

  GameFolder game_;
  std::shared_ptr<RecordingReports> reports_ = std::make_shared<RecordingReports>();
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previous_;
};

TEST_F(GameInfoLoading, MergesBaseGameAndDlcFilesWithTheBuildIdFile) {
  game_.write(".zarngame-10.info",
              baseGame("10", R"(,"buildId":5,"supportTasks":[{"type":"URLTask","link":"https://www.zarn.com/support/x"},
                  {"type":"URLTask","link":"https://forum.example/"}])"));
  game_.write("zarngame-11.info", R"({"gameId":"11","rootGameId":10,"name":"Expansion","language":"German",
      "playTasks":[{"type":"FileTask","path":"bin/game","isPrimary":true,"category":"game"},
                   {"type":"FileTask","path":"bin/editor"}]})");
  game_.write("zarngame-10.id", R"({"buildId":"7"})");
  game_.write("notes.info", "not json");

  const auto contents = load(ProductId("10"));
  EXPECT_EQ(contents.productId, ProductId("10"));
  EXPECT_EQ(contents.installationPath, game_.string());
  EXPECT_EQ(contents.name, "Base");
  EXPECT_EQ(contents.language.englishName(), "English");
  EXPECT_EQ(contents.dlcs, (std::map<ProductId, std::string>{{ProductId("11"), "Expansion"}}));
  EXPECT_EQ(contents.buildId, 7u);
  // The support link is left out, the repeated task is taken once and unnamed categories become other.
  ASSERT_EQ(contents.playTasks.size(), 3u);
  EXPECT_EQ(contents.gamePlayTasks().size(), 1u);
  EXPECT_EQ(contents.primaryPlayTask()->name, "Play");
  for (const auto& task : contents.playTasks) EXPECT_NE(task.category, LaunchCategory::undefined);
  EXPECT_TRUE(contents.arePlayTaskCategoriesDefined());
}

// The pattern is read once per process, so each case runs in a process of its own.
TEST_F(GameInfoLoading, TheSupportSitePatternIsASetting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  game_.write("zarngame-10.info", baseGame("10", R"(,"supportTasks":[
      {"type":"URLTask","name":"Help","link":"https://help.example.org/support"},
      {"type":"URLTask","name":"Site","link":"https://www.zarn.com/support/x"}])"));
  const auto taskNamesWith = [this](const std::string& config) {
    test_support::writeTextFile(fundamentals::constants::globalConfigurationFilePath(), config);
    std::string names;
    for (const auto& task : load().playTasks) names += task.name + ";";
    std::cerr << names;
    std::_Exit(0);  // skips the exit-time teardown of the process-wide services
  };
  EXPECT_EXIT(taskNamesWith(R"({"supportSitePattern": ".*example\\.org/support.*"})"), testing::ExitedWithCode(0),
              "^Play;Site;$");
  EXPECT_EXIT(taskNamesWith("{}"), testing::ExitedWithCode(0), "^Play;Help;$");
  EXPECT_EXIT(taskNamesWith(R"({"supportSitePattern": "(unclosed"})"), testing::ExitedWithCode(0), "^Play;Help;Site;$");
}

TEST_F(GameInfoLoading, AFileWithoutBuildIdKeepsTheOneMergedBeforeIt) {
  game_.write("zarngame-10.info", baseGame("10", R"(,"buildId":5)"));
  game_.write("zarngame-11.info", R"({"gameId":11,"rootGameId":10,"name":"Expansion"})");
  EXPECT_EQ(load().buildId, 5u);
  game_.write("zarngame-10.id", R"({"other":1})");
  EXPECT_EQ(load().buildId, 5u);
}

TEST_F(GameInfoLoading, ReportsFaultsOfTheFiles) {
  EXPECT_EQ(test_support::messageOf<NoMiniManifestFoundError>([&] { load(); }),
            "No valid mini-manifests were found at path " + game_.string());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"gameId":10,"name":"Base"})", " has empty root product id"},
      {R"({"rootGameId":10})", "Minimanifest json object was invalid for product ''; "},
      {R"({"gameId":10,"rootGameId":10,"buildId":"x"})", "Minimanifest json object was invalid for product '10'; "},
      {R"({"gameId":10,"rootGameId":10,"name":"Base","playTasks":[{"type":"FileTask"}]})",
       "Base MiniManifest play task invalid: {\"type\":\"FileTask\"}"},
      {R"({"gameId":10,"rootGameId":10,"name":"Base"})",
       "Mini-manifest verification failed for product 10; problems: No play-tasks are available.;"
       "Primary Play Task is missing.;"},
      {baseGame("10", R"(,"playTasks":[{"type":"FileTask","path":"bin","isPrimary":true}])"),
       "problems: Primary Play Task is invalid.;"},
      {R"({"gameId":11,"rootGameId":10,"name":"Dlc"})",
       "problems: Game Id was not resolved during merge.;No play-tasks are available.;"},
  };
  for (const auto& [text, expected] : cases) {
    game_.write("zarngame-10.info", text);
    EXPECT_THAT(failure(), HasSubstr(expected)) << text;
  }
  game_.write("zarngame-10.info", baseGame("10"));
  EXPECT_EQ(failure(ProductId("12")), "The product id ('10') for product installed at '" + game_.string() +
                                          "' is different than expected ('12')");
  EXPECT_EQ(load().productId, ProductId("10"));
}

TEST_F(GameInfoLoading, AnUnparsableFileIsReportedWithItsSecretsMasked) {
  game_.write("zarngame-10.info", baseGame("10"));
  game_.write(".zarngame-11.info", R"({"gameId":11, "clientSecret":"hunter2-secret-value",)");
  EXPECT_EQ(failure(), "Failed parsing mini-manifest " + (game_.resources() / ".zarngame-11.info").string());
  ASSERT_EQ(reports_->messages.size(), 1u);
  EXPECT_THAT(reports_->messages[0], HasSubstr("MiniManifest-Failed-Parsing"));
  EXPECT_THAT(reports_->messages[0], Not(HasSubstr("hunter2")));
}

TEST(GameInfoCache, AnswersForTheSameFolderAndReloadsOnRequest) {
  const ProductId id("7001");
  GameFolder first("First.app");
  GameFolder second("Second.app");
  for (const auto* folder : {&first, &second}) {
    folder->writeExecutable("bin/game");
    folder->write("zarngame-7001.info", baseGame("7001"));
  }
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Base");
  first.write("zarngame-7001.info",
              baseGame("7001", R"(,"name":"Changed")").replace(baseGame("7001").find("\"name\":\"Base\","), 14, ""));
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Base");
  EXPECT_EQ(MiniManifestContents(first.string(), id, true).name, "Changed");
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Changed");

  // Another folder with the same product is read from disk and takes the line over.
  EXPECT_EQ(MiniManifestContents(second.string(), id, false).installationPath, second.string());
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Changed");

  first.write("zarngame-7001.info", baseGame("7001"));
  MiniManifestContents::removeFromCache(id);
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Base");

  // A failed load leaves the cached contents alone.
  first.write("zarngame-7001.info", "{}");
  EXPECT_THROW(MiniManifestContents(first.string(), id, true), MiniManifestLoadingError);
  EXPECT_EQ(MiniManifestContents(first.string(), id, false).name, "Base");
}

TEST(GameInfoCache, ServesConcurrentReaders) {
  std::vector<std::unique_ptr<GameFolder>> folders;
  for (int index = 0; index < 4; ++index) {
    folders.push_back(std::make_unique<GameFolder>());
    folders.back()->writeExecutable("bin/game");
    folders.back()->write("zarngame-" + std::to_string(8000 + index) + ".info", baseGame(std::to_string(8000 + index)));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int thread = 0; thread < 8; ++thread) {
    readers.emplace_back([&, thread] {
      for (int round = 0; round < 50; ++round) {
        const int index = (thread + round) % 4;
        const MiniManifestContents contents(folders[index]->string(), ProductId(std::to_string(8000 + index)),
                                            round % 10 == 0);
        if (contents.productId.str() != std::to_string(8000 + index) ||
            contents.installationPath != folders[index]->string()) {
          ++wrong;
        }
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tavrel::offline_products
