#include "product_modification/manage_product.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <Poco/Data/Session.h>
#include <Poco/Path.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/retrieved_contents.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/file_system_errors.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "product_management/tests/product_database_fixture.h"
#include "product_modification/tests/installation_fixture.h"
#include "product_modification/tests/installer_programs.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_modification {
namespace {

namespace fs = std::filesystem;
namespace files = content_system_base;
using scheduling::ProductOperationPhase;
using test_fixtures::readRecord;
using test_fixtures::readText;
using test_fixtures::writeRecordingProgram;
using test_fixtures::writeText;
using ::testing::HasSubstr;

bool quarantined(const fs::path& path) {
  return ::lgetxattr(path.c_str(), "user.com.apple.quarantine", nullptr, 0) >= 0;
}

void quarantine(const fs::path& path) {
  ASSERT_EQ(::lsetxattr(path.c_str(), "user.com.apple.quarantine", "q", 1, 0), 0);
}

// Another process holding the lock of a file until `release` is called.
class ForeignLock {
public:
  explicit ForeignLock(const fs::path& file) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      ::close(ready[0]);
      const int descriptor = ::open(file.c_str(), O_RDONLY);
      char byte = 0;
      if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) ::_exit(1);
      [[maybe_unused]] auto written = ::write(ready[1], "r", 1);
      [[maybe_unused]] auto read = ::read(release_[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~ForeignLock() { release(); }

  void release() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

private:
  pid_t pid_ = 0;
  int release_[2] = {-1, -1};
};

class ManageProductTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  ManageProductTest() {
    QObject::connect(&manage, &ManageProduct::progressEvent,
                     [this](const content_system::ProgressUpdate& update) { updates.push_back(update); });
  }

  std::vector<std::pair<ProductOperationPhase, float>> progress() const {
    std::vector<std::pair<ProductOperationPhase, float>> result;
    for (const auto& update : updates) result.emplace_back(update.phase, update.progress);
    return result;
  }

  Poco::Path poco(const fs::path& path) const { return Poco::Path(path.string()); }

  // Product 42 with its DLC 43 in the product database and 43's recorded uninstaller, which notes
  // whether the new build's file "n" is already in the game folder.
  void recordDlcUninstaller(const std::string& dlc, int exitCode) {
    const auto program = folders.support / dlc / "uninstall.sh";
    const auto text = "#!/bin/sh\nif [ -e '" + (folders.game / "n").string() +
                      "' ]; then echo moved; else echo "
                      "waiting; fi >> '" +
                      uninstallRecord.string() + "'\nexit " + std::to_string(exitCode) + "\n";
    writeText(program, text);
    fs::permissions(program, fs::perms::owner_all);
    const std::uint64_t dlcId = std::stoull(dlc);
    session() << "INSERT OR IGNORE INTO Products (id) VALUES (42);", Poco::Data::Keywords::now;
    session() << "INSERT INTO Products (id, parentId) VALUES (?, 42);", Poco::Data::Keywords::bind(dlcId),
        Poco::Data::Keywords::now;
    session() << "INSERT INTO ExecutableSupportFiles (installPath, productId, arguments, hash, hidden) VALUES "
                 "('uninstall.sh', ?, '', ?, 0);",
        Poco::Data::Keywords::bind(dlcId), Poco::Data::Keywords::bind(hashing::md5StringHasher(text)),
        Poco::Data::Keywords::now;
    commit();
  }

  test_fixtures::InstallationFolders folders;
  fs::path record = folders.scratch.path() / "runs.txt";
  fs::path uninstallRecord = folders.scratch.path() / "uninstalls.txt";
  fundamentals::PauseSignal pause;
  ManageProduct manage;
  std::vector<content_system::ProgressUpdate> updates;
};

TEST_F(ManageProductTest, InstallMovesRunsSetupReleasesQuarantineAndWaitsForForeignLocks) {
  auto downloaded = test_fixtures::makeContents("42");
  folders.download(downloaded, "42", std::make_unique<files::GameFile>("start.sh", "m1"), "#!/bin/sh\n");
  folders.download(downloaded, "42", std::make_unique<files::ExtraFile>("manual.pdf", "m2"), "manual");
  const auto setup = writeRecordingProgram(folders.downloads / "__support/42/setup.sh", record, 0);
  downloaded.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::ExecutableSupportFile>(
                                                               "setup.sh", hashing::md5StringHasher(setup), "--quiet"));
  fs::create_directories(folders.game);
  quarantine(folders.game);
  content_system::RetrievedContents retrieved(downloaded.clone(), downloaded.clone());

  auto foreign = std::make_unique<ForeignLock>(folders.downloads / "start.sh");
  auto installing = std::async(std::launch::async, [&] {
    manage.install(poco(folders.downloads), poco(folders.game), poco(folders.support), poco(folders.extras),
                   poco(folders.globals), retrieved, pause);
    // The extra file arrives marked as a download; the release takes the mark off.
  });
  EXPECT_EQ(installing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(fs::exists(folders.downloads / "start.sh"));
  foreign->release();
  installing.get();

  EXPECT_EQ(readText(folders.game / "start.sh"), "#!/bin/sh\n");
  EXPECT_EQ(readText(folders.extras / "manual.pdf"), "manual");
  EXPECT_FALSE(quarantined(folders.game));
  ASSERT_EQ(readRecord(record).size(), 1u);
  EXPECT_EQ(readRecord(record)[0].arguments.back(), "--quiet");
  const std::vector<std::pair<ProductOperationPhase, float>> expected{
      {ProductOperationPhase::MovingFiles, 0.0f},        {ProductOperationPhase::MovingFiles, 1.0f / 3.0f},
      {ProductOperationPhase::MovingFiles, 2.0f / 3.0f}, {ProductOperationPhase::MovingFiles, 1.0f},
      {ProductOperationPhase::MovingFiles, 1.0f},        {ProductOperationPhase::ExecutingSetup, 0.0f},
      {ProductOperationPhase::Finalizing, 0.0f}};
  EXPECT_EQ(progress(), expected);
}

TEST_F(ManageProductTest, InstallWithoutGameFolderStillReleasesExtras) {
  auto downloaded = test_fixtures::makeContents("42");
  folders.download(downloaded, "42", std::make_unique<files::ExtraFile>("manual.pdf", "m2"), "manual");
  fs::create_directories(folders.extras);
  writeText(folders.extras / "manual.pdf", "old");
  content_system::RetrievedContents retrieved(downloaded.clone(), downloaded.clone());
  test_support::LogCapture log;
  manage.install(poco(folders.downloads), Poco::Path(), poco(folders.support), poco(folders.extras),
                 poco(folders.globals), retrieved, pause);
  EXPECT_EQ(progress().back().first, ProductOperationPhase::Finalizing);
  EXPECT_THAT(log.lines(), HasSubstr("No quarantine removal performed upon path '" +
                                     (folders.extras / "manual.pdf").string() + "'."));
}

TEST_F(ManageProductTest, UpdateUninstallsDroppedDlcsFirstRelocatesAndRenamesTheFolder) {
  recordDlcUninstaller("43", 0);
  recordDlcUninstaller("44", 5);  // fails; the update goes on
  fs::create_directories(folders.game);
  writeText(folders.game / "a", "A");
  writeText(folders.game / "dlc43", "D");
  auto installed = test_fixtures::makeContents("42");
  installed.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("a", "A"));
  installed.addGameContent(fundamentals::ProductId("43"), std::make_unique<files::GameFile>("dlc43", "D"));
  installed.addGameContent(fundamentals::ProductId("44"), std::make_unique<files::GameDirectory>("dlc44"));

  auto target = test_fixtures::makeContents("42");
  target.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("moved/a", "A"));
  target.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("n", "N"));
  target.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameDirectory>("saves"));
  auto downloaded = test_fixtures::makeContents("42");
  folders.download(downloaded, "42", std::make_unique<files::GameFile>("n", "N"), "new");
  content_system::RetrievedContents retrieved(std::move(target), std::move(downloaded));
  test_support::LogCapture log;

  manage.update(poco(folders.downloads), poco(folders.game), poco(folders.support), poco(folders.extras),
                poco(folders.globals), retrieved, installed, pause, false,
                content_system::RepositoryManifest{"Title 2"});

  const auto renamed = folders.game.parent_path() / "Title 2";
  EXPECT_FALSE(fs::exists(folders.game));
  EXPECT_EQ(readText(renamed / "moved/a"), "A");
  EXPECT_EQ(readText(renamed / "n"), "new");
  EXPECT_TRUE(fs::is_directory(renamed / "saves"));
  EXPECT_FALSE(fs::exists(renamed / "a"));
  EXPECT_FALSE(fs::exists(renamed / "dlc43"));
  EXPECT_EQ(readText(uninstallRecord), "waiting\nwaiting\n");
  EXPECT_THAT(log.lines(), HasSubstr("Error while attempting to run DLC 44 uninstaller"));
  const std::vector<std::pair<ProductOperationPhase, float>> expected{{ProductOperationPhase::MovingFiles, 1.0f},
                                                                      {ProductOperationPhase::MovingFiles, 1.0f},
                                                                      {ProductOperationPhase::ExecutingSetup, 0.0f},
                                                                      {ProductOperationPhase::Finalizing, 0.0f}};
  EXPECT_EQ(progress(), expected);

  // Without a name the folder stays where it is.
  updates.clear();
  content_system::RetrievedContents nothing(test_fixtures::makeContents("42"), test_fixtures::makeContents("42"));
  manage.update(poco(folders.downloads), poco(renamed), poco(folders.support), poco(folders.extras),
                poco(folders.globals), nothing, test_fixtures::makeContents("42"), pause, false, {});
  EXPECT_TRUE(fs::exists(renamed / "n"));
  EXPECT_THAT(log.lines(), HasSubstr("Game manifest's install directory name is empty"));
}

TEST_F(ManageProductTest, UpdateWithAFolderNameThatIsNoNameChangesNothing) {
  recordDlcUninstaller("43", 0);
  fs::create_directories(folders.game);
  auto installed = test_fixtures::makeContents("42");
  installed.addGameContent(fundamentals::ProductId("43"), std::make_unique<files::GameFile>("dlc43", "D"));
  for (const std::string name : {"../Elsewhere", "a/b", "..", "/abs"}) {
    auto downloaded = test_fixtures::makeContents("42");
    folders.download(downloaded, "42", std::make_unique<files::GameFile>("n", "N"), "new");
    content_system::RetrievedContents retrieved(downloaded.clone(), downloaded.clone());
    EXPECT_THROW(manage.update(poco(folders.downloads), poco(folders.game), poco(folders.support), poco(folders.extras),
                               poco(folders.globals), retrieved, installed, pause, false,
                               content_system::RepositoryManifest{name}),
                 error_handling::TracedError)
        << name;
    EXPECT_TRUE(fs::exists(folders.downloads / "n")) << name;
    EXPECT_FALSE(fs::exists(uninstallRecord)) << name;
    EXPECT_TRUE(test_fixtures::treeOf(folders.game).empty()) << name;
  }
}

TEST_F(ManageProductTest, UninstallDeletesGameDownloadAndSupportFolders) {
  writeText(folders.game / "data/file", "x");
  writeText(folders.downloads / "partial", "x");
  writeText(folders.support / "42/setup.sh", "x");
  writeText(folders.support / "43/keep", "x");
  test_support::LogCapture log;
  manage.uninstall(fundamentals::ProductId("42"), poco(folders.game), poco(folders.downloads),
                   poco(folders.support / "42"));
  EXPECT_FALSE(fs::exists(folders.game));
  EXPECT_FALSE(fs::exists(folders.downloads));
  EXPECT_FALSE(fs::exists(folders.support / "42"));
  EXPECT_TRUE(fs::exists(folders.support / "43/keep"));
  EXPECT_THAT(log.lines(), HasSubstr("The uninstaller for product '42' ran successfully."));

  manage.uninstall(fundamentals::ProductId("42"), poco(folders.game), fundamentals::nullopt,
                   poco(folders.support / "42"));
  EXPECT_THAT(log.lines(), HasSubstr("Cannot delete download directory for product '42', because it does not exist."));
  EXPECT_TRUE(updates.empty());
}

// Whole folders are deleted only for an absolute game folder and the product's own support folder.
TEST_F(ManageProductTest, UninstallRefusesFoldersBeforeDeletingAnything) {
  writeText(folders.downloads / "partial", "x");
  writeText(folders.support / "42/setup.sh", "x");
  const std::vector<std::pair<Poco::Path, Poco::Path>> cases{
      {Poco::Path(), poco(folders.support / "42")},
      {Poco::Path("relative/Game"), poco(folders.support / "42")},
      {poco(folders.game), poco(folders.support)},
      {poco(folders.game), poco(folders.support / "43")},
      {poco(folders.game), Poco::Path("42")}};
  for (const auto& [game, support] : cases) {
    EXPECT_THROW(manage.uninstall(fundamentals::ProductId("42"), game, poco(folders.downloads), support),
                 error_handling::TracedError)
        << game.toString() << " " << support.toString();
    EXPECT_TRUE(fs::exists(folders.downloads / "partial"));
    EXPECT_TRUE(fs::exists(folders.support / "42/setup.sh"));
  }
}

}  // namespace
}  // namespace tavrel::product_modification
