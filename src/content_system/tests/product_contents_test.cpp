#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/product_contents.h"
#include "content_system/sub_chunk_calculator.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"

namespace tavrel::content_system {
namespace {

std::unique_ptr<content_system_base::GameFile> fileOf(const std::string& path, std::uint64_t compressedSize) {
  auto file = std::make_unique<content_system_base::GameFile>(path, "");
  file->addChunk("", "c", compressedSize, "h", compressedSize * 2, 0, 0);
  return file;
}

TEST(ProductContentsTest, BaseAndDlcListsAreIteratedAndAllListsCounted) {
  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  contents.baseFiles().push_back(fileOf("a", 25));
  contents.dlcs()[fundamentals::ProductId(std::string("3"))].push_back(fileOf("b", 10));
  contents.dlcs()[fundamentals::ProductId(std::string("2"))].push_back(fileOf("c", 5));
  content_system_base::ZarnSuppliedDependency dependency("redist");
  dependency.push_back(fileOf("d", 1));
  contents.dependencies().push_back(std::move(dependency));

  std::vector<std::string> order;
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) order.push_back(entry->first.str());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), order);
  EXPECT_THROW(*contents.cend(), std::range_error);
  EXPECT_EQ(4u, contents.filesCount());
  EXPECT_EQ(82u, contents.filesSize());
  EXPECT_EQ(6u, contents.subChunksCount(internals::SubChunkCalculator(10)));
}

TEST(ProductContentsTest, OperationsApplyToTheNamedPartsAndEmptiedPartsAreErased) {
  ProductContents contents(fundamentals::ProductId(std::string("1")), 5, 2, fundamentals::nullopt);
  contents.baseFiles().push_back(fileOf("a", 1));
  contents.dlcs()[fundamentals::ProductId(std::string("2"))].push_back(fileOf("b", 1));
  contents.dlcs()[fundamentals::ProductId(std::string("3"))].push_back(fileOf("c", 1));
  content_system_base::ZarnSuppliedDependency dependency("redist");
  dependency.push_back(fileOf("d", 1));
  contents.dependencies().push_back(std::move(dependency));

  std::vector<std::string> seen;
  fundamentals::AbortSignal abort;
  applyToContents(AppliesTo::All, abort, contents,
                  [&](const fundamentals::AbortSignal&, const fundamentals::ProductId& id,
                      content_system_base::ProductContentFiles& files) {
                    seen.push_back(id.str());
                    if (id.str() != "1") files.clear();
                  });
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", ""}), seen);
  EXPECT_TRUE(contents.dlcs().empty());
  EXPECT_TRUE(contents.dependencies().empty());

  contents.dlcs()[fundamentals::ProductId(std::string("4"))].push_back(fileOf("e", 1));
  seen.clear();
  applyToContents(AppliesTo::Dlcs, abort, contents,
                  [&](const fundamentals::AbortSignal&, const fundamentals::ProductId& id,
                      content_system_base::ProductContentFiles&) {
                    seen.push_back(id.str());
                    abort.signal(fundamentals::AbortReason::ClientShutdown);
                  });
  EXPECT_EQ(std::vector<std::string>{"4"}, seen);
  EXPECT_EQ(1u, contents.dlcs().size());
}

TEST(ProductContentsTest, DownloadPathsStayInsideTheDownloadFolder) {
  const fundamentals::ProductId product(std::string("7"));
  EXPECT_EQ("/dl/bin/game", pathForDownloadedFile("/dl", product, "bin/game", false));
  EXPECT_EQ("/dl/__support/7/setup.ini.download", pathForDownloadingFile("/dl", product, "setup.ini", true));
  for (const auto* path : {"../outside", "/etc/passwd", "bin/../../outside", ""})
    EXPECT_THROW(pathForDownloadedFile("/dl", product, path, false), error_handling::TracedError) << path;
  EXPECT_THROW(pathForDownloadedFile("/dl", product, "../../x", true), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::content_system
