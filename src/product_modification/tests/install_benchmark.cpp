// Installing 20,000 downloaded files against bare rename(2) calls on the same files in the same
// run; run with `ctest -L bench`.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <Poco/Path.h>
#include <gtest/gtest.h>

#include "content_system/retrieved_contents.h"
#include "content_system_base/content_files.h"
#include "fundamentals/pause_signal.h"
#include "product_modification/manage_product.h"
#include "product_modification/tests/installation_fixture.h"

namespace tavrel::product_modification {
namespace {

namespace fs = std::filesystem;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int folderCount = 200;
constexpr int filesPerFolder = 100;

Milliseconds timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

std::vector<std::string> relativePaths() {
  std::vector<std::string> paths;
  for (int folder = 0; folder < folderCount; ++folder) {
    for (int file = 0; file < filesPerFolder; ++file) {
      paths.push_back("data/" + std::to_string(folder) + "/file" + std::to_string(file) + ".pak");
    }
  }
  return paths;
}

void writeFiles(const fs::path& root, const std::vector<std::string>& paths) {
  for (const auto& path : paths) test_fixtures::writeText(root / path, "content of " + path);
}

TEST(InstallBenchmark, InstallingDownloadedFilesAgainstRename) {
  test_fixtures::InstallationFolders folders;
  const auto paths = relativePaths();

  const auto renameSource = folders.scratch.path() / "rename-source";
  const auto renameTarget = folders.scratch.path() / "rename-target";
  writeFiles(renameSource, paths);
  for (int folder = 0; folder < folderCount; ++folder)
    fs::create_directories(renameTarget / "data" / std::to_string(folder));
  const auto renaming = timed([&] {
    for (const auto& path : paths) {
      ASSERT_EQ(std::rename((renameSource / path).c_str(), (renameTarget / path).c_str()), 0);
    }
  });

  auto contents = test_fixtures::makeContents("42");
  for (const auto& path : paths) {
    contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<content_system_base::GameFile>(path, "m"));
  }
  writeFiles(folders.downloads, paths);
  content_system::RetrievedContents retrieved(contents.clone(), contents.clone());
  fundamentals::PauseSignal pause;
  ManageProduct manage;
  std::size_t events = 0;
  QObject::connect(&manage, &ManageProduct::progressEvent, [&](const content_system::ProgressUpdate&) { ++events; });
  const auto installing = timed([&] {
    manage.install(folders.poco(folders.downloads), folders.poco(folders.game), folders.poco(folders.support),
                   folders.poco(folders.extras), folders.poco(folders.globals), retrieved, pause);
  });

  ASSERT_TRUE(fs::exists(folders.game / paths.back()));
  ASSERT_FALSE(fs::exists(folders.downloads));
  EXPECT_EQ(events, paths.size() + 4);
  std::cout << "rename(2) of " << paths.size() << " files: " << renaming.count() << " ms\n"
            << "installing the same number of downloaded files: " << installing.count() << " ms\n"
            << "ratio install / rename: " << installing.count() / renaming.count() << "\n";
}

}  // namespace
}  // namespace tavrel::product_modification
