#include "product_modification/product_content_file_actions.h"

#include <filesystem>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/retrieved_contents.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/file_system_errors.h"
#include "fundamentals/pause_signal.h"
#include "operating_system/file_locker.h"
#include "product_modification/tests/installation_fixture.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_modification {
namespace {

namespace fs = std::filesystem;
namespace files = content_system_base;
using test_fixtures::readText;
using test_fixtures::treeOf;
using test_fixtures::writeText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

[[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({"InstallProductDebug"});

std::unique_ptr<files::GameFile> gameFile(const std::string& path, const std::string& md5, bool executable = false,
                                          bool hidden = false) {
  auto file = std::make_unique<files::GameFile>(path, md5);
  file->attributes = {executable, hidden};
  return file;
}

class ProductContentFileActionsTest : public ::testing::Test {
protected:
  std::vector<float> fractions() const {
    std::vector<float> result;
    for (const auto& update : updates) result.push_back(update.progress);
    return result;
  }

  void install(const content_system::ProductContents& contents, const fs::path& downloadFolder) {
    operating_system::FileLocker locker;
    actions.executeInstall(folders.poco(downloadFolder), folders.poco(folders.game), folders.poco(folders.support),
                           folders.poco(folders.extras), contents, locker, pause);
  }

  void update(const content_system::RetrievedContents& retrieved, const content_system::ProductContents& installed,
              bool reinstall = false) {
    operating_system::FileLocker locker;
    actions.executeUpdate(folders.poco(folders.downloads), folders.poco(folders.game), folders.poco(folders.support),
                          folders.poco(folders.extras), retrieved, installed, locker, pause, reinstall);
  }

  test_fixtures::InstallationFolders folders;
  fundamentals::PauseSignal pause;
  ProductContentFileActions actions;
  std::vector<content_system::ProgressUpdate> updates;
  QMetaObject::Connection connection =
      QObject::connect(&actions, &ProductContentFileActions::progressEvent,
                       [this](const content_system::ProgressUpdate& update) { updates.push_back(update); });
};

TEST_F(ProductContentFileActionsTest, EveryKindLandsInItsFolderWithProgressPerFile) {
  auto contents = test_fixtures::makeContents("42");
  folders.download(contents, "42", gameFile("bin/run", "m1", true), "run");
  folders.download(contents, "42", gameFile("data/.cache", "m2", false, true), "cache");
  folders.download(contents, "42", std::make_unique<files::GameDirectory>("saves"), "");
  folders.download(contents, "42", std::make_unique<files::SymbolicLink>("bin/current", "run"), "");
  folders.download(contents, "42", std::make_unique<files::SupportFile>("setup.sh", "m3"), "setup");
  folders.download(contents, "42", std::make_unique<files::ExtraFile>("manual.pdf", "m4"), "manual");
  folders.download(contents, "42", std::make_unique<files::SmallFilesContainer>("sfc", "m5", false), "sfc");
  folders.download(contents, "43", gameFile("dlc/level", "m6"), "level");
  files::ZarnSuppliedDependency redist("Redist");
  redist.global = true;
  redist.push_back(gameFile("__redist/Redist/setup", "m7"));
  writeText(folders.downloads / "__redist/Redist/setup", "redist");
  contents.dependencies().push_back(std::move(redist));

  install(contents, folders.downloads);

  EXPECT_EQ(readText(folders.game / "bin/run"), "run");
  EXPECT_TRUE(fs::status(folders.game / "bin/run").permissions() ==
              (fs::status(folders.game / "bin/run").permissions() | fs::perms::owner_exec | fs::perms::others_exec));
  EXPECT_EQ(readText(folders.game / "dlc/level"), "level");
  EXPECT_TRUE(fs::is_directory(folders.game / "saves"));
  EXPECT_EQ(fs::read_symlink(folders.game / "bin/current"), "run");
  EXPECT_EQ(readText(folders.support / "42/setup.sh"), "setup");
  EXPECT_EQ(readText(folders.extras / "manual.pdf"), "manual");
  EXPECT_EQ(readText(folders.extras / "__redist/Redist/setup"), "redist");
  EXPECT_FALSE(fs::exists(folders.game / "sfc"));
  EXPECT_FALSE(fs::exists(folders.downloads));
  std::vector<float> expected;
  for (int handled = 1; handled <= 9; ++handled) expected.push_back(static_cast<float>(handled) / 9.0f);
  expected.push_back(1.0f);
  EXPECT_EQ(fractions(), expected);
  for (const auto& update : updates) EXPECT_EQ(update.phase, scheduling::ProductOperationPhase::MovingFiles);
}

TEST_F(ProductContentFileActionsTest, DownloadInPlaceKeepsTheGameFolderAndDropsContainers) {
  auto contents = test_fixtures::makeContents("42");
  folders.downloads = folders.game;
  folders.download(contents, "42", gameFile("bin/run", "m1"), "run");
  folders.download(contents, "42", std::make_unique<files::SupportFile>("setup.sh", "m3"), "setup");
  folders.download(contents, "42", std::make_unique<files::SmallFilesContainer>("container.sfc", "m5", false), "sfc");
  folders.download(
      contents, "42",
      std::make_unique<files::DiffPatchFile>("p.delta", "m8", "a", "b", "m9", files::DiffPatchAlgorithm::Xdelta3),
      "patch");
  install(contents, folders.game);

  EXPECT_THAT(treeOf(folders.game), ElementsAre("__support", "__support/42", "bin", "bin/run", "p.delta"));
  EXPECT_EQ(readText(folders.support / "42/setup.sh"), "setup");
  EXPECT_EQ(fractions().back(), 1.0f);
}

// Paths named by a manifest stay in their folders; a refused manifest leaves the disk as it was.
TEST_F(ProductContentFileActionsTest, PathsLeavingTheirFoldersAreRefusedBeforeAnyMove) {
  const fs::path outside = folders.scratch.path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(folders.game);
  fs::create_directory_symlink(outside, folders.game / "escape");
  struct Case {
    std::string name;
    std::unique_ptr<files::ProductContentFile> file;
  };
  std::vector<Case> cases;
  cases.push_back({"absolute", gameFile("/tmp/evil", "x")});
  cases.push_back({"climbing", gameFile("bin/../../evil", "x")});
  cases.push_back({"support climbing", std::make_unique<files::SupportFile>("../../evil", "x")});
  cases.push_back({"link climbing", std::make_unique<files::SymbolicLink>("bin/up", "../../../evil")});
  cases.push_back({"absolute link", std::make_unique<files::SymbolicLink>("bin/etc", "/etc")});
  cases.push_back({"through a link", gameFile("escape/evil", "x")});
  for (auto& testCase : cases) {
    auto contents = test_fixtures::makeContents("42");
    folders.download(contents, "42", gameFile("first", "m1"), "first");
    if (dynamic_cast<const files::PhysicalFile*>(testCase.file.get()) &&
        testCase.file->installPathFileName()[0] != '/' && testCase.name != "climbing" &&
        testCase.name != "support climbing") {
      folders.download(contents, "42", std::move(testCase.file), "evil");
    } else {
      contents.addGameContent(fundamentals::ProductId("42"), std::move(testCase.file));
    }
    const auto gameBefore = treeOf(folders.game);
    const auto downloadsBefore = treeOf(folders.downloads);
    EXPECT_THROW(install(contents, folders.downloads), error_handling::TracedError) << testCase.name;
    EXPECT_EQ(treeOf(folders.game), gameBefore) << testCase.name;
    EXPECT_EQ(treeOf(folders.downloads), downloadsBefore) << testCase.name;
    EXPECT_TRUE(treeOf(outside).empty()) << testCase.name;
    fs::remove_all(folders.downloads);
  }
}

TEST_F(ProductContentFileActionsTest, GlobalDependencyFolderThatCannotBeMadeFailsAfterOneRetry) {
  writeText(folders.extras, "a file where the extras folder should be");
  auto contents = test_fixtures::makeContents("42");
  files::ZarnSuppliedDependency redist("Redist");
  redist.global = true;
  redist.push_back(gameFile("__redist/Redist/setup", "m7"));
  writeText(folders.downloads / "__redist/Redist/setup", "redist");
  contents.dependencies().push_back(std::move(redist));
  test_support::LogCapture log;
  EXPECT_THROW(install(contents, folders.downloads), file_system::DirectoryError);
  EXPECT_THAT(log.lines(), HasSubstr("Failed to create directory for global dependency"));
  EXPECT_EQ(readText(folders.downloads / "__redist/Redist/setup"), "redist");
}

TEST_F(ProductContentFileActionsTest, UpdateRelocatesDeletesUnneededAndInstalls) {
  // On disk: a (md5 A), b (md5 B), c1 and c2 (both md5 C), old/gone (md5 G), keep/full/x (X).
  fs::create_directories(folders.game);
  for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{{"a", "A"},
                                                                                   {"b", "B"},
                                                                                   {"c1", "C1"},
                                                                                   {"c2", "C2"},
                                                                                   {"old/deep/gone", "G"},
                                                                                   {"keep/full/x", "X"},
                                                                                   {"keep/full/stray", "S"}}) {
    writeText(folders.game / path, text);
  }
  auto installed = test_fixtures::makeContents("42");
  for (const auto& [path, md5] : std::vector<std::pair<std::string, std::string>>{
           {"a", "A"}, {"b", "B"}, {"c1", "C"}, {"c2", "C"}, {"old/deep/gone", "G"}, {"keep/full/x", "X"}}) {
    installed.addGameContent(fundamentals::ProductId("42"), gameFile(path, md5));
  }
  installed.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameDirectory>("keep/full"));

  // Target: a stays and is also needed as a2; B moves to moved/b; C only at c3; new file n.
  auto target = test_fixtures::makeContents("42");
  for (const auto& [path, md5] : std::vector<std::pair<std::string, std::string>>{
           {"a", "A"}, {"a2", "A"}, {"moved/b", "B"}, {"c3", "C"}, {"n", "N"}}) {
    target.addGameContent(fundamentals::ProductId("42"), gameFile(path, md5));
  }
  auto downloaded = test_fixtures::makeContents("42");
  folders.download(downloaded, "42", gameFile("n", "N"), "new");
  content_system::RetrievedContents retrieved(target.clone(), std::move(downloaded));
  test_support::LogCapture log;

  update(retrieved, installed);

  EXPECT_EQ(readText(folders.game / "a"), "A");
  EXPECT_EQ(readText(folders.game / "a2"), "A");
  EXPECT_EQ(readText(folders.game / "moved/b"), "B");
  EXPECT_EQ(readText(folders.game / "c3"), "C1");  // the first installed file of the MD5 is carried
  EXPECT_EQ(readText(folders.game / "n"), "new");
  EXPECT_FALSE(fs::exists(folders.game / "b"));
  EXPECT_FALSE(fs::exists(folders.game / "c1"));
  EXPECT_FALSE(fs::exists(folders.game / "c2"));
  EXPECT_FALSE(fs::exists(folders.game / "old"));  // emptied parents go too
  EXPECT_FALSE(fs::exists(folders.game / "keep/full/x"));
  EXPECT_EQ(readText(folders.game / "keep/full/stray"), "S");  // a folder with files stays
  EXPECT_THAT(log.lines(), HasSubstr("Could not delete " + (folders.game / "keep/full").string()));
  EXPECT_THAT(treeOf(folders.game), ::testing::Not(::testing::Contains(HasSubstr(".relocated"))));
  EXPECT_THAT(fractions(), ElementsAre(1.0f, 1.0f));
}

TEST_F(ProductContentFileActionsTest, ReinstallingDependenciesSkipsRelocationAndRefusesEscapingRecords) {
  fs::create_directories(folders.game);
  writeText(folders.game / "b", "B");
  auto installed = test_fixtures::makeContents("42");
  installed.addGameContent(fundamentals::ProductId("42"), gameFile("b", "B"));
  auto target = test_fixtures::makeContents("42");
  target.addGameContent(fundamentals::ProductId("42"), gameFile("moved/b", "B"));
  content_system::RetrievedContents retrieved(target.clone(), test_fixtures::makeContents("42"));
  update(retrieved, installed, true);
  EXPECT_FALSE(fs::exists(folders.game / "moved/b"));
  EXPECT_FALSE(fs::exists(folders.game / "b"));

  const fs::path outside = folders.scratch.path() / "precious";
  writeText(outside, "keep me");
  auto tampered = test_fixtures::makeContents("42");
  tampered.addGameContent(fundamentals::ProductId("42"), gameFile("../../precious", "P"));
  EXPECT_THROW(update(retrieved, tampered), error_handling::TracedError);
  EXPECT_EQ(readText(outside), "keep me");
}

}  // namespace
}  // namespace tavrel::product_modification
