// A download killed with SIGKILL and run again asks only for what its resume state lacks.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "content_system/download_state_persistence.h"
#include "content_system/file_downloader.h"
#include "content_system/sub_chunk_calculator.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/temporary_root.h"

extern char** environ;

namespace tavrel::content_system::internals {
namespace {

using namespace std::chrono_literals;
using testing_support::CdnFarm;
using testing_support::CdnObjects;
using testing_support::generatedBytes;

[[maybe_unused]] const bool qtForResumeTests = http::testing_support::startQtApplicationBeforeTests();

const fundamentals::ProductId resumedProductId(std::string("1480000001"));
constexpr std::uint64_t resumeSubChunkSize = 1024;
const char* const childFolderVariable = "TAVREL_RESUME_TEST_FOLDER";

// Two files of 16 KiB chunks, about six sub-chunks each once compressed.
ProductContents resumedContents(CdnObjects& objects) {
  ProductContents contents(resumedProductId, 7, 2, fundamentals::nullopt);
  testing_support::addGeneration2File(contents.baseFiles(), "bin/game.bin", generatedBytes(160000, 11), 16384, objects);
  testing_support::addGeneration2File(contents.baseFiles(), "data/world.pak", generatedBytes(120000, 12), 16384,
                                      objects);
  return contents;
}

// "<object path> <first byte>" of a ranged request, which names one sub-chunk.
std::string subChunkKey(const std::string& path, const std::string& range) {
  const auto start = range.find('=');
  const auto dash = range.find('-');
  return path.substr(path.rfind('/') + 1) + " " + range.substr(start + 1, dash - start - 1);
}

class DownloadResumeTest : public testing::Test {
protected:
  void SetUp() override {
    test_support::writeTextFile(fundamentals::constants::globalConfigurationFilePath(),
                                R"({"subChunkSize": )" + std::to_string(resumeSubChunkSize) + "}");
  }
  void TearDown() override { std::filesystem::remove(fundamentals::constants::globalConfigurationFilePath()); }

  static void retrieve(CdnFarm& farm, const ProductContents& contents, const std::string& folder,
                       std::vector<ProgressUpdate>* updates = nullptr) {
    fundamentals::AbortSignal abort;
    fundamentals::PauseSignal pause;
    http::testing_support::runOffMainThread([&] {
      FileDownloader downloader(resumedProductId, contents.buildId(), folder, farm.manager(), abort, pause,
                                folder + "/installed", nullptr, 0.55f);
      if (updates) {
        QObject::connect(&downloader, &FileDownloader::progressEvent,
                         [updates](const ProgressUpdate& update) { updates->push_back(update); });
      }
      auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
      downloader.retrieve(contents, metrics);
      return 0;
    });
  }

  static void answerSecureLinks(CdnFarm& farm) {
    farm.answerSecureLinks(resumedProductId.str(), {farm.urlEntry(0, resumedProductId.str(), {.name = "edge"})});
  }
};

// The downloading child: a slow CDN that notes every sub-chunk asked for before answering it.
TEST_F(DownloadResumeTest, ChildDownloadsSlowlyUntilKilled) {
  const char* folder = std::getenv(childFolderVariable);
  if (!folder) GTEST_SKIP() << "run by ADownloadKilledWithSigkillFetchesOnlyWhatWasInFlight";
  CdnFarm farm(1);
  CdnObjects objects;
  const auto contents = resumedContents(objects);
  auto requested = std::make_shared<std::ofstream>(std::string(folder) + "/requested.txt", std::ios::app);
  auto mutex = std::make_shared<std::mutex>();
  for (const auto& [path, content] : objects) {
    farm.cdn(0).route("GET", "/store/" + resumedProductId.str() + "/" + path,
                      [requested, mutex, content = content](const test_support::RecordedRequest& request) {
                        {
                          std::lock_guard lock(*mutex);
                          *requested << subChunkKey(request.path, request.header("Range").value_or("")) << std::endl;
                        }
                        auto answer = test_support::TestBackend::rangeResponse(request, content);
                        answer.delay = 150ms;
                        return answer;
                      });
  }
  answerSecureLinks(farm);
  retrieve(farm, contents, folder);
}

std::set<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

// Sub-chunks the resume state shows written, keyed as the CDN saw them.
std::set<std::string> persistedSubChunks(const ProductContents& contents, const std::string& folder) {
  const SubChunkCalculator calculator(resumeSubChunkSize);
  DownloadStatePersistence states(resumedProductId, folder, calculator);
  std::set<std::string> keys;
  for (const auto& entry : contents.baseFiles()) {
    const auto& file = dynamic_cast<const content_system_base::PhysicalFile&>(*entry);
    const auto state = states.read(resumedProductId, file);
    for (std::uint32_t i = 0; i < file.chunks().size(); ++i) {
      const auto& chunk = file.chunks()[i];
      const auto count = calculator.numberOfSubChunksInChunk(chunk);
      for (std::uint32_t t = 0; t < count; ++t) {
        if (isSubChunkPresent(state, count, i, t))
          keys.insert(chunk.compressedHash + " " + std::to_string(t * resumeSubChunkSize));
      }
    }
  }
  return keys;
}

TEST_F(DownloadResumeTest, ADownloadKilledWithSigkillFetchesOnlyWhatWasInFlight) {
  test_support::TemporaryFolder folder;
  CdnObjects objects;
  const auto contents = resumedContents(objects);
  std::size_t totalSubChunks = 0;
  for (const auto& entry : contents.baseFiles())
    for (const auto& chunk : dynamic_cast<const content_system_base::PhysicalFile&>(*entry).chunks())
      totalSubChunks += SubChunkCalculator(resumeSubChunkSize).numberOfSubChunksInChunk(chunk);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=DownloadResumeTest.ChildDownloadsSlowlyUntilKilled";
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
  setenv(childFolderVariable, folder.string().c_str(), 1);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);
  unsetenv(childFolderVariable);
  ASSERT_EQ(0, spawned);

  // Killed once a third of the sub-chunks have been asked for.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (linesOf(folder.path() / "requested.txt").size() < totalSubChunks / 3 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(0, kill(child, SIGKILL));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));

  const auto requestedBeforeKill = linesOf(folder.path() / "requested.txt");
  const auto persisted = persistedSubChunks(contents, folder.string());
  ASSERT_GE(requestedBeforeKill.size(), totalSubChunks / 3);
  ASSERT_FALSE(persisted.empty());
  std::set<std::string> inFlight;
  for (const auto& key : requestedBeforeKill)
    if (!persisted.count(key)) inFlight.insert(key);

  CdnFarm farm(1);
  farm.publish(resumedProductId.str(), objects);
  answerSecureLinks(farm);
  retrieve(farm, contents, folder.string());

  std::set<std::string> fetchedAgain;
  std::size_t secondRunRequests = 0;
  for (const auto& request : farm.cdn(0).requests()) {
    if (request.path.rfind("/store/", 0) != 0) continue;
    ++secondRunRequests;
    const auto key = subChunkKey(request.path, request.header("Range").value_or(""));
    EXPECT_FALSE(persisted.count(key)) << key << " was on disk already";
    if (requestedBeforeKill.count(key)) fetchedAgain.insert(key);
  }
  EXPECT_EQ(totalSubChunks - persisted.size(), secondRunRequests);
  EXPECT_LE(fetchedAgain.size(), inFlight.size());
  std::cout << "[ resume ] sub-chunks of " << resumeSubChunkSize << " bytes: " << totalSubChunks << " in all, "
            << requestedBeforeKill.size() << " requested before the kill, " << inFlight.size()
            << " of them in flight (not recorded), " << fetchedAgain.size() << " fetched again" << std::endl;

  EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "bin/game.bin") == generatedBytes(160000, 11));
  EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "data/world.pak") == generatedBytes(120000, 12));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "bin/game.bin.state"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "data/world.pak.state"));
}

// Even root cannot delete an immutable file, so a move onto its folder fails for real.
bool setImmutable(const std::filesystem::path& path, bool immutable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// A partial file whose every chunk the resume state shows verified needs no request; a move that
// fails keeps that state, so the next retrieval still finishes the file from disk.
TEST_F(DownloadResumeTest, VerifiedChunksOnDiskFinishTheFileWithoutRequestsEvenAfterAFailedMove) {
  test_support::TemporaryFolder folder;
  CdnObjects objects;
  ProductContents contents(resumedProductId, 7, 2, fundamentals::nullopt);
  const auto content = generatedBytes(50000, 13);
  testing_support::addGeneration2File(contents.baseFiles(), "game.bin", content, 16384, objects);
  const auto& file = dynamic_cast<const content_system_base::PhysicalFile&>(*contents.baseFiles().front());
  test_support::writeTextFile(folder.path() / "game.bin.download", content);
  {
    const SubChunkCalculator calculator(resumeSubChunkSize);
    DownloadStatePersistence states(resumedProductId, folder.string(), calculator);
    for (const auto& chunk : file.chunks()) states.persistChunk(resumedProductId, file, chunk);
  }
  // An undeletable folder where the finished file goes: the move fails.
  std::filesystem::create_directories(folder.path() / "game.bin");

  CdnFarm farm(1);
  farm.publish(resumedProductId.str(), objects);
  answerSecureLinks(farm);
  const auto locked = folder.path() / "game.bin";
  if (!setImmutable(locked, true)) GTEST_SKIP() << "this file system cannot make a file immutable";
  {
    const std::shared_ptr<void> unlock(nullptr, [&](void*) { setImmutable(locked, false); });
    EXPECT_THROW(retrieve(farm, contents, folder.string()), content_system_base::DiskAccessError);
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "game.bin.state"));

  std::filesystem::remove_all(folder.path() / "game.bin");
  // Done well within the 300 ms of the previous update: the final one still comes.
  std::vector<ProgressUpdate> updates;
  retrieve(farm, contents, folder.string(), &updates);
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(scheduling::ProductOperationPhase::DownloadingFiles, updates.back().phase);
  EXPECT_FLOAT_EQ(1.0f, updates.back().progress);
  EXPECT_EQ(0u, farm.objectRequests(0, resumedProductId.str()));
  EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "game.bin") == content);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "game.bin.state"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "game.bin.download"));
}

// Files whose finished file has full size are left alone; the rest come, and the sizes of what
// takes part are announced before the first request.
TEST_F(DownloadResumeTest, CompleteFilesAreNotRequestedAgain) {
  test_support::TemporaryFolder folder;
  CdnObjects objects;
  ProductContents contents(resumedProductId, 7, 2, fundamentals::nullopt);
  const auto done = generatedBytes(30000, 21);
  const auto stale = generatedBytes(20000, 22);
  testing_support::addGeneration2File(contents.baseFiles(), "done.bin", done, 16384, objects);
  testing_support::addGeneration2File(contents.baseFiles(), "stale.bin", stale, 16384, objects);
  contents.baseFiles().push_back(std::make_unique<content_system_base::GameFile>("empty.txt", ""));
  auto patch = std::make_unique<content_system_base::DiffPatchFile>("stale.bin.delta", "patch-md5", "stale.bin",
                                                                    "stale.bin", "target-md5",
                                                                    content_system_base::DiffPatchAlgorithm::Xdelta3);
  patch->addChunk("missing/url", "00000000000000000000000000000000", 10, "", 10, 0, 0);
  contents.baseFiles().push_back(std::move(patch));
  test_support::writeTextFile(folder.path() / "done.bin", done);
  test_support::writeTextFile(folder.path() / "stale.bin", "an older, shorter file");

  CdnFarm farm(1);
  farm.publish(resumedProductId.str(), objects);
  answerSecureLinks(farm);
  std::vector<std::uint64_t> sizes;
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;
  http::testing_support::runOffMainThread([&] {
    FileDownloader downloader(resumedProductId, contents.buildId(), folder.string(), farm.manager(), abort, pause,
                              folder.string() + "/installed", nullptr, 0.55f);
    QObject::connect(&downloader, &FileDownloader::downloadSizesCalculationEvent,
                     [&](std::uint64_t total, std::uint64_t download, std::uint64_t patches) {
                       sizes = {total, download, patches};
                     });
    auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
    downloader.retrieve(contents, metrics);
    return 0;
  });

  const auto& doneFile = dynamic_cast<const content_system_base::PhysicalFile&>(*contents.baseFiles()[0]);
  const auto& staleFile = dynamic_cast<const content_system_base::PhysicalFile&>(*contents.baseFiles()[1]);
  std::size_t staleChunks = 0;
  for (const auto& chunk : staleFile.chunks())
    staleChunks += SubChunkCalculator(resumeSubChunkSize).numberOfSubChunksInChunk(chunk);
  EXPECT_EQ(staleChunks, farm.objectRequests(0, resumedProductId.str()));
  EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "stale.bin") == stale);
  EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "done.bin") == done);
  EXPECT_EQ("", testing_support::downloadedFile(folder.string(), "empty.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "stale.bin.delta"));
  EXPECT_EQ((std::vector<std::uint64_t>{doneFile.fileSize() + staleFile.fileSize(),
                                        doneFile.compressedFileSize() + staleFile.compressedFileSize(), 0}),
            sizes);
}

}  // namespace
}  // namespace tavrel::content_system::internals
