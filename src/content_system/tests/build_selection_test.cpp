#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "content_system/build_selection.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/advanced_access_retriever.h"
#include "fundamentals/abort_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"

namespace tavrel::content_system::build_selection {
namespace {

using fundamentals::nullopt;
using fundamentals::Optional;
using fundamentals::ProductId;
using ::testing::HasSubstr;

class SelectionAccess : public content_system_base::AdvancedAccessRetrieverInterface {
public:
  explicit SelectionAccess(bool granted) : granted_(granted) {}
  bool hasAdvancedAccess(const ProductId& productId) override {
    asked_.push_back(productId.str());
    return granted_;
  }
  std::vector<std::string> asked_;

private:
  bool granted_;
};

Build build(std::uint64_t id, Optional<std::string> branch = nullopt, bool isPublic = true) {
  Build result;
  result.buildId = id;
  result.branch = std::move(branch);
  result.isPublic = isPublic;
  return result;
}

// Newest first, as the content system lists them.
BuildsList sampleList() {
  return BuildsList(ProductId(std::string("7")), {build(60, nullopt, false), build(50), build(40),
                                                  build(55, std::string("beta")), build(45, std::string("beta"))});
}

using Select = const Build& (*)(const BuildsList&, const Optional<std::string>&, const Optional<std::uint64_t>&,
                                content_system_base::AdvancedAccessRetrieverInterface&);

struct SelectionCase {
  const char* name;
  Optional<std::string> branch;
  Optional<std::uint64_t> buildId;
  bool advancedAccess;
  std::uint64_t expected;
};

TEST(BuildSelectionTest, TakesTheNewestFittingBuildOrTheRequestedOne) {
  const SelectionCase cases[] = {
      {"default branch, public only", nullopt, nullopt, false, 50},
      {"default branch, advanced access", nullopt, nullopt, true, 60},
      {"requested build on the default branch", nullopt, 40, false, 40},
      {"requested non-public build with access", nullopt, 60, true, 60},
      {"named branch", std::string("beta"), nullopt, false, 55},
      {"requested build on a named branch", std::string("beta"), 45, false, 45},
  };
  const BuildsList list = sampleList();
  for (const Select select : {Select(&selectBuildForInstallation), Select(&selectBuildForUpdate)}) {
    for (const auto& c : cases) {
      SelectionAccess access(c.advancedAccess);
      EXPECT_EQ(select(list, c.branch, c.buildId, access).buildId, c.expected) << c.name;
    }
  }
}

TEST(BuildSelectionTest, NoFittingBuildFailsWithItsStatus) {
  struct FailureCase {
    const char* name;
    BuildsList list;
    Optional<std::string> branch;
    Optional<std::uint64_t> buildId;
    RemoteManifestStatus status;
    std::string message;
  };
  const FailureCase cases[] = {
      {"empty list", BuildsList(ProductId(std::string("7"))), nullopt, nullopt, RemoteManifestStatus::NoBuilds,
       "Failed to fetch builds list for product 7"},
      {"unknown branch", sampleList(), std::string("gamma"), nullopt, RemoteManifestStatus::NoMatchingBuild,
       "No build of product 7 is available on branch \"gamma\"."},
      {"build of another branch", sampleList(), nullopt, 55, RemoteManifestStatus::NoMatchingBuild,
       "Build 55 of product 7 is not available on the default branch."},
      {"non-public build without access", sampleList(), nullopt, 60, RemoteManifestStatus::NoMatchingBuild,
       "Build 60 of product 7 is not available on the default branch."},
      {"only non-public builds without access", BuildsList(ProductId(std::string("7")), {build(9, nullopt, false)}),
       nullopt, nullopt, RemoteManifestStatus::NoMatchingBuild,
       "No build of product 7 is available on the default branch."},
  };
  for (const auto& c : cases) {
    SelectionAccess access(false);
    try {
      selectBuildForInstallation(c.list, c.branch, c.buildId, access);
      ADD_FAILURE() << c.name << ": a build was selected";
    } catch (const BuildSelectionError& error) {
      EXPECT_EQ(error.manifestStatus(), c.status) << c.name;
      EXPECT_EQ(std::string(error.message()), c.message) << c.name;
    }
  }
}

TEST(BuildSelectionTest, AdvancedAccessIsAskedOnlyForANonPublicBuildAboutToBeTaken) {
  const BuildsList list = sampleList();
  SelectionAccess access(false);
  EXPECT_EQ(selectBuildForUpdate(list, std::string("beta"), nullopt, access).buildId, 55u);
  EXPECT_TRUE(access.asked_.empty());
  EXPECT_EQ(selectBuildForUpdate(list, nullopt, nullopt, access).buildId, 50u);
  EXPECT_EQ(access.asked_, std::vector<std::string>{"7"});
}

class SelectedManifestTest : public ::testing::Test {
protected:
  // Serves `bytes` at the hash-derived path of `md5`; returns its URL.
  std::string serve(const std::string& bytes, const std::string& md5) {
    const auto path = "/manifests/" + md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5;
    farm_.contentSystem().route("GET", path, test_support::CannedResponse{.body = bytes});
    return farm_.contentSystem().url(path);
  }
  std::string fetch(const Build& selected) {
    return http::testing_support::runOffMainThread([&] {
      return ProductBuildSelector(farm_.manager(), abort_).fetchSelectedManifest(selected, ProductId(std::string("7")));
    });
  }

  testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
};

TEST_F(SelectedManifestTest, BothGenerationsGiveTheManifestText) {
  const std::string text = R"({"version": 2, "depots": []})";
  const auto compressed = compression::compress(text);
  Build second = build(50);
  second.manifestUrls = {serve(compressed, hashing::md5StringHasher(compressed))};
  EXPECT_EQ(fetch(second), text);

  Build first = build(40);
  first.generation = 1;
  first.manifestUrls = {serve(text, "1111aaaa")};
  EXPECT_EQ(fetch(first), text);
}

TEST_F(SelectedManifestTest, AGeneration2ManifestNotMatchingItsLinkHashIsRejected) {
  Build selected = build(50);
  selected.manifestUrls = {serve(compression::compress(std::string("{}")), "0123456789abcdef0123456789abcdef")};
  EXPECT_THROW(fetch(selected), content_system_base::ManifestHashError);
  selected.manifestUrls.clear();
  EXPECT_THROW(fetch(selected), std::out_of_range);
}

}  // namespace
}  // namespace tavrel::content_system::build_selection
