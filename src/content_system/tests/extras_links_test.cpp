#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/extras_links.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/http_request.h"
#include "http/tests/http_test_support.h"
#include "tests/support/thrown_message.h"

namespace tavrel::content_system::internals {
namespace {

using test_support::CannedResponse;
using testing::HasSubstr;
using testing_support::CdnFarm;

[[maybe_unused]] const bool qtForExtrasTests = http::testing_support::startQtApplicationBeforeTests();

std::string describedFile(const std::string& chunks, const std::string& totalSize, const std::string& md5 = "abc") {
  return R"(<?xml version="1.0"?><file name="Manual.pdf" )" + (md5.empty() ? "" : "md5=\"" + md5 + "\" ") +
         R"(chunks=")" + chunks + R"(" total_size=")" + totalSize + R"(">)" +
         R"(<chunk id="0" from="0" to="499" method="md5">00112233445566778899aabbccddeeff</chunk>)" +
         R"(<chunk id="1" from="500" to="999" method="md5">ffeeddccbbaa99887766554433221100</chunk></file>)";
}

TEST(ExtrasFileXml, DescribedRangesBecomeUncompressedChunksOfTheDownloadLink) {
  const auto file = convertToExtraFile(describedFile("2", "1,000"), "https://cdn.example/manual.pdf?t=1");
  EXPECT_EQ("Manual.pdf", file->installPathFileName());
  EXPECT_EQ("abc", file->md5());
  ASSERT_EQ(2u, file->chunks().size());
  const auto& second = file->chunks()[1];
  EXPECT_EQ("https://cdn.example/manual.pdf?t=1", second.downloadUrl);
  EXPECT_EQ(500u, second.offsetInDownloadLocation);
  EXPECT_EQ(500u, second.offsetInInstallLocation);
  EXPECT_EQ(500u, second.size);
  EXPECT_EQ(500u, second.compressedSize);
  EXPECT_EQ("ffeeddccbbaa99887766554433221100", second.hash);
  EXPECT_EQ(second.hash, second.compressedHash);
  EXPECT_EQ("", convertToExtraFile(describedFile("2", "1000", ""), "u")->md5());
}

TEST(ExtrasFileXml, DescriptionsThatDoNotAddUpAreRefused) {
  struct Case {
    std::string xml;
    std::string message;
  };
  const std::vector<Case> cases{
      {describedFile("3", "1000"), "Did not read the same number of extra file chunks in the XML."},
      {describedFile("2", "999"), "Did not read the same extra file size in the XML."},
      {R"(<files><chunk from="0" to="9">aa</chunk><file name="a" chunks="1" total_size="10"/></files>)",
       "Malformed XML file, chunk appears before the file."},
      {"<files/>", "Malformed XML file, no data present."},
      {R"(<file name="" chunks="0" total_size="0"/>)", "The name of the file cannot be empty in the XML!"},
      {"not xml at all", "Could not deserialize XML manifest file for extras \nnot xml at all\n"},
      {R"(<file name="a" chunks="1" total_size="1"><chunk from="x" to="1">aa</chunk></file>)",
       "Could not deserialize XML manifest file for extras "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    try {
      convertToExtraFile(c.xml, "u");
      ADD_FAILURE() << "accepted";
    } catch (const ServerProblemError& error) {
      EXPECT_THAT(error.message(), testing::StartsWith(c.message));
      EXPECT_EQ(200, error.httpStatus());
    }
  }
  // The file model refuses empty and misplaced chunks itself.
  EXPECT_THROW(
      convertToExtraFile(R"(<file name="a" chunks="1" total_size="0"><chunk from="5" to="4">aa</chunk></file>)", "u"),
      error_handling::TracedError);
  EXPECT_THROW(
      convertToExtraFile(R"(<file name="a" chunks="1" total_size="5"><chunk from="5" to="9">aa</chunk></file>)", "u"),
      error_handling::TracedError);
}

class ExtrasLinksTest : public testing::Test {
protected:
  ExtrasDownlinkPair fetch(test_support::TestBackend& backend, const std::string& path) {
    return http::testing_support::runOffMainThread(
        [&] { return fetchExtrasDownloadsLinks(backend.url(path), farm_.manager(), abort_, pause_); });
  }
  std::string fetchError(test_support::TestBackend& backend, const std::string& path, std::int32_t& status) {
    try {
      fetch(backend, path);
    } catch (const ServerProblemError& error) {
      status = error.httpStatus();
      return error.message();
    }
    return "no error";
  }

  CdnFarm farm_{1};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

// The token goes to the store's own services only: another host named by a link never sees it.
TEST_F(ExtrasLinksTest, LinksComeFromTheReplyAndTheTokenStaysWithTheStore) {
  const CannedResponse reply{.body = R"({"downlink": "https://cdn.example/manual.pdf", "checksum": ""})"};
  farm_.contentSystem().route("GET", "/extras/55", reply);
  farm_.cdn(0).route("GET", "/extras/55", reply);

  const auto links = fetch(farm_.contentSystem(), "/extras/55");
  EXPECT_EQ("https://cdn.example/manual.pdf", links.downloadLink);
  EXPECT_EQ("", links.checksumLink);
  EXPECT_EQ(fetch(farm_.cdn(0), "/extras/55").downloadLink, links.downloadLink);
  const auto own = farm_.contentSystem().requests("/extras/55");
  ASSERT_EQ(1u, own.size());
  EXPECT_EQ("Bearer user-access-token", own.front().header("Authorization").value_or(""));
  const auto foreign = farm_.cdn(0).requests("/extras/55");
  ASSERT_EQ(1u, foreign.size());
  EXPECT_FALSE(foreign.front().header("Authorization"));

  EXPECT_EQ(http::HttpMethod::Head, requestExtrasFileHeader(farm_.contentSystem().url("/f"), true).method);
  EXPECT_EQ(http::HttpRequest::AuthenticationMethod::AuthorizationHeader,
            requestExtrasFileHeader(farm_.contentSystem().url("/f"), true).authenticationMethod);
  EXPECT_EQ(http::HttpRequest::AuthenticationMethod::NoAuthentication,
            requestExtrasFileHeader(farm_.cdn(0).url("/f"), true).authenticationMethod);
  EXPECT_EQ(http::HttpRequest::AuthenticationMethod::NoAuthentication,
            requestExtrasFileHeader(farm_.contentSystem().url("/f"), false).authenticationMethod);
}

TEST_F(ExtrasLinksTest, UnusableRepliesThrowWithTheirStatus) {
  struct Case {
    CannedResponse reply;
    std::string message;
    std::int32_t status;
  };
  const std::vector<Case> cases{
      {{.body = R"({"downlink": "", "checksum": "x"})"}, "The download link is incorrect as it's empty.", 200},
      {{.body = R"({"downlink": "https://cdn.example/a"})"}, "Failure getting extras download link.", 200},
      {{.body = "[1, 2"}, "Failed to deserialize the extras file content.", 200},
      {{.status = 404}, "Failed getting extras file info, error code '404'.", 404},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto path = "/extras/" + std::to_string(index++);
    farm_.contentSystem().route("GET", path, c.reply);
    std::int32_t status = -1;
    EXPECT_EQ(c.message, fetchError(farm_.contentSystem(), path, status));
    EXPECT_EQ(c.status, status);
  }

  farm_.contentSystem().route("GET", "/checksum/1", CannedResponse{.body = describedFile("2", "1000")});
  farm_.contentSystem().route("GET", "/checksum/2", CannedResponse{.status = 500});
  std::string xml = "untouched";
  EXPECT_FALSE(http::testing_support::runOffMainThread([&] {
    return fetchExtrasFileXml(farm_.manager(), abort_, farm_.contentSystem().url("/checksum/2"), xml, pause_);
  }));
  EXPECT_EQ("untouched", xml);
  EXPECT_TRUE(http::testing_support::runOffMainThread([&] {
    return fetchExtrasFileXml(farm_.manager(), abort_, farm_.contentSystem().url("/checksum/1"), xml, pause_);
  }));
  EXPECT_EQ(describedFile("2", "1000"), xml);
}

}  // namespace
}  // namespace tavrel::content_system::internals
