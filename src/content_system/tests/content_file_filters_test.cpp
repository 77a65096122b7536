#include "content_system/content_file_filters.h"

#include <gtest/gtest.h>

#include "content_system/product_contents.h"
#include "fundamentals/abort_signal.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::GameFile;
using content_system_base::ProductContentFiles;
using content_system_base::SmallFilesContainer;
using content_system_base::SupportFile;

const fundamentals::ProductId filteredProductId(std::string("1207"));

std::unique_ptr<GameFile> game(const std::string& path, const std::string& md5) {
  return std::make_unique<GameFile>(path, md5);
}

ProductContentFiles listOf(std::vector<std::unique_ptr<content_system_base::ProductContentFile>> files) {
  ProductContentFiles list;
  for (auto& file : files) list.push_back(std::move(file));
  return list;
}

std::vector<std::string> namesOf(const ProductContentFiles& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file->installPathFileName() + ":" + file->md5());
  return names;
}

class ContentFileFiltersTest : public testing::Test {
protected:
  fundamentals::AbortSignal abort_;
};

TEST_F(ContentFileFiltersTest, DuplicatesLeaveTheLastOfEachPathAndType) {
  auto files = listOf({});
  files.push_back(game("a", "1"));
  files.push_back(game("b", "2"));
  files.push_back(game("A", "3"));
  files.push_back(std::make_unique<SupportFile>("b", "4"));
  pcfs_filter::duplicateRemover(abort_, filteredProductId, files);
  EXPECT_EQ((std::vector<std::string>{"b:2", "A:3", "b:4"}), namesOf(files));
}

TEST_F(ContentFileFiltersTest, InstalledFilesLeaveTheListByPathTypeAndMd5) {
  ProductContents installed(filteredProductId, 1, 2, fundamentals::nullopt);
  installed.baseFiles().push_back(game("same.bin", "m1"));
  installed.baseFiles().push_back(game("changed.bin", "m2"));
  installed.baseFiles().push_back(std::make_unique<SupportFile>("support.txt", "m3"));
  installed.addGameContent(fundamentals::ProductId(std::string("99")), game("moved-from.bin", "m4"));

  const auto make = [] {
    auto files = listOf({});
    files.push_back(game("same.bin", "m1"));
    files.push_back(game("changed.bin", "other"));
    files.push_back(game("support.txt", "m3"));
    files.push_back(std::make_unique<SupportFile>("help.txt", "m1"));
    files.push_back(game("moved-to.bin", "m4"));
    files.push_back(nullptr);
    return files;
  };
  auto byFile = make();
  pcfs_filter::matchingFilesRemover(abort_, filteredProductId, byFile, installed);
  EXPECT_EQ(5u, byFile.size());
  EXPECT_EQ("changed.bin", byFile[0]->installPathFileName());

  auto byPath = make();
  pcfs_filter::matchingPathAndTypeRemover(abort_, filteredProductId, byPath, installed);
  EXPECT_EQ(4u, byPath.size());
  EXPECT_EQ("support.txt", byPath[0]->installPathFileName());  // a game file, not the installed support file

  auto byHash = make();
  std::set<std::string> removed;
  pcfs_filter::matchingHashRemover(abort_, filteredProductId, byHash, installed, removed);
  EXPECT_EQ((std::set<std::string>{"same.bin", "moved-to.bin"}), removed);
  // Support files are never removed, and installed support files remove nothing.
  ASSERT_EQ(4u, byHash.size());
  EXPECT_EQ("support.txt", byHash[1]->installPathFileName());
  EXPECT_EQ("help.txt", byHash[2]->installPathFileName());
}

TEST_F(ContentFileFiltersTest, TheFastFilterKeepsTheFirstEqualFileAndCanStopEarly) {
  auto reference = listOf({});
  reference.push_back(game("x", "first"));
  reference.push_back(game("X", "second"));
  reference.push_back(game("y", "third"));
  reference.push_back(nullptr);
  FastFileFilter filter(hashFileInstallPath,
                        [](const auto& left, const auto& right) { return left.isSamePathAndType(right); });
  filter.include(reference, FastFileFilter::IncludeAll);
  EXPECT_EQ(2u, filter.size());
  auto files = listOf({});
  files.push_back(game("x", "a"));
  files.push_back(game("y", "b"));
  files.push_back(game("x", "c"));
  std::vector<std::string> matched;
  filter.removeMatching(
      abort_, files,
      [&](const auto&, const auto& found) {
        matched.push_back(found.md5());
        return true;
      },
      FastFileFilter::Optimization::StopWhenAllEntriesMatched);
  EXPECT_EQ((std::vector<std::string>{"first", "third"}), matched);
  EXPECT_EQ((std::vector<std::string>{"x:c"}), namesOf(files));

  FastFileFilter empty({}, {});
  EXPECT_THROW(empty.include(reference, FastFileFilter::IncludeAll), std::bad_function_call);
}

TEST_F(ContentFileFiltersTest, ContainersNoFileNeedsAreRemovedAcrossLists) {
  auto files = listOf({});
  files.push_back(std::make_unique<SmallFilesContainer>("used.sfc", "c1", false));
  files.push_back(std::make_unique<SmallFilesContainer>("unused.sfc", "c2", false));
  auto packed = game("packed.txt", "p");
  packed->setSfcReference({"c1", 0, 1});
  files.push_back(std::move(packed));
  std::set<std::string> unreferenced;
  pcfs_filter::unreferencedSfcRemover(abort_, filteredProductId, files, unreferenced);
  EXPECT_EQ((std::vector<std::string>{"used.sfc:c1", "packed.txt:p"}), namesOf(files));
  EXPECT_EQ((std::set<std::string>{"c2"}), unreferenced);
}

TEST_F(ContentFileFiltersTest, UnrequestedAndEmptyDlcsLeaveTheContents) {
  ProductContents contents(filteredProductId, 1, 2, fundamentals::nullopt);
  const fundamentals::ProductId wanted(std::string("5")), unwanted(std::string("6")), empty(std::string("7"));
  contents.addGameContent(wanted, game("w", "1"));
  contents.addGameContent(unwanted, game("u", "2"));
  contents.dlcs()[empty];
  pcfs_filter::unrequestedDlcsRemover(contents, {wanted, empty}, abort_);
  EXPECT_EQ((std::vector<fundamentals::ProductId>{wanted}), contents.dlcIds());
  pcfs_filter::unrequestedDlcsRemover(contents, {}, abort_);
  EXPECT_TRUE(contents.dlcs().empty());
}

TEST_F(ContentFileFiltersTest, ShufflingKeepsEveryFileAndReachesEveryOrder) {
  auto one = listOf({});
  one.push_back(game("only", "1"));
  pcfs_filter::randomizeOrder(abort_, filteredProductId, one);
  EXPECT_EQ(1u, one.size());
  std::set<std::vector<std::string>> orders;
  for (int i = 0; i < 200; ++i) {
    auto files = listOf({});
    for (const auto* name : {"a", "b", "c"}) files.push_back(game(name, ""));
    pcfs_filter::randomizeOrder(abort_, filteredProductId, files);
    auto names = namesOf(files);
    orders.insert(names);
    std::sort(names.begin(), names.end());
    ASSERT_EQ((std::vector<std::string>{"a:", "b:", "c:"}), names);
  }
  EXPECT_EQ(6u, orders.size());
}

TEST_F(ContentFileFiltersTest, PathsAreKeptByTheIdsInTheirBaseNames) {
  const std::vector<std::string> paths = {"setup_1207_en.exe", "/x/SETUP_1207.pkg", "/x/1207/setup.exe",
                                          "/x/patch_7.bin", "/x/a.1207"};
  const fundamentals::ProductId five(std::string("5")), seven(std::string("7")), nine(std::string("9"));
  EXPECT_EQ((std::vector<std::string>{"setup_1207_en.exe", "/x/SETUP_1207.pkg"}),
            filterPaths(filteredProductId, {}, {}, paths));
  EXPECT_EQ((std::vector<std::string>{"setup_1207_en.exe", "/x/SETUP_1207.pkg", "/x/patch_7.bin"}),
            filterPaths(filteredProductId, {five, seven}, {seven, nine}, paths));
}

}  // namespace
}  // namespace tavrel::content_system::internals
