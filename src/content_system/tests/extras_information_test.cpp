#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_base/extras_id.h"
#include "content_system/product_information_retrieval.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"

namespace tavrel::content_system::internals {
namespace {

using test_support::CannedResponse;
using testing::HasSubstr;
using testing_support::CdnFarm;

[[maybe_unused]] const bool qtForExtrasInformationTests = http::testing_support::startQtApplicationBeforeTests();

const fundamentals::ProductId extraProduct{"1207"};
const client_base::ExtrasId manual{extraProduct, "55"};

const content_system_base::PhysicalFile& fileAt(const ProductContents& contents, std::size_t index) {
  return dynamic_cast<const content_system_base::PhysicalFile&>(*contents.baseFiles().at(index));
}

CannedResponse sized(const std::string& length) { return CannedResponse{.headers = {{"Content-Length", length}}}; }

class ExtrasInformationTest : public testing::Test {
protected:
  ProductContents fromLinks(const std::vector<std::pair<std::string, std::string>>& links) {
    return http::testing_support::runOffMainThread([&] {
      return ProductInformationRetrieval(abort_, pause_, farm_.manager()).fetchInformation(extraProduct, manual, links);
    });
  }
  std::string failure(const std::vector<std::pair<std::string, std::string>>& links) {
    try {
      fromLinks(links);
    } catch (const content_system_base::ContentSystemError& error) {
      return error.message();
    }
    return "no error";
  }
  std::string url(const std::string& path) { return farm_.cdn(0).url(path); }
  std::size_t reportsOf(const std::string& type) {
    std::lock_guard lock(reports_->mutex);
    return std::count_if(reports_->reports.begin(), reports_->reports.end(),
                         [&](const auto& report) { return report.problemType == type; });
  }

  CdnFarm farm_{1};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
  testing_support::RecordedReports recorded_;
  std::shared_ptr<testing_support::RecordingTransport> reports_ = recorded_.transport;
};

// Without a checksum list the whole file is one chunk of the reported size, named after the
// "path" parameter when there is one.
TEST_F(ExtrasInformationTest, ExtrasWithoutChecksumListsAreOneChunkOfTheReportedSize) {
  farm_.cdn(0).route("HEAD", "/files/manual one.pdf", sized("1,234,567"));
  farm_.cdn(0).route("HEAD", "/download", sized("10"));
  const auto plain = url("/files/manual%20one.pdf");
  const auto named = url("/download?path=%2Fsecure%2FSound%20track.zip&t=1");

  const auto contents = fromLinks({{plain, ""}, {named, ""}});
  EXPECT_EQ(extraProduct, contents.productId());
  EXPECT_EQ(0u, contents.buildId());
  EXPECT_EQ(1u, contents.generation());
  EXPECT_FALSE(contents.language());
  EXPECT_TRUE(contents.dlcs().empty());
  ASSERT_EQ(2u, contents.baseFiles().size());
  const auto& first = fileAt(contents, 0);
  EXPECT_EQ("manual one.pdf", first.installPathFileName());
  EXPECT_EQ("", first.md5());
  ASSERT_EQ(1u, first.chunks().size());
  EXPECT_EQ(plain, first.chunks()[0].downloadUrl);
  EXPECT_EQ(1234567u, first.chunks()[0].size);
  EXPECT_EQ(1234567u, first.chunks()[0].compressedSize);
  EXPECT_EQ("", first.chunks()[0].hash);
  EXPECT_EQ(0u, first.chunks()[0].offsetInDownloadLocation);
  EXPECT_EQ("Sound track.zip", contents.baseFiles()[1]->installPathFileName());
}

TEST_F(ExtrasInformationTest, ChecksumListsGiveTheirChunksAndUnreadableOnesFallBackOnce) {
  farm_.cdn(0).route("HEAD", "/files/manual.pdf", sized("1000"));
  farm_.cdn(0).route("GET", "/files/manual.xml",
                     CannedResponse{.body = R"(<file name="Manual.pdf" md5="abc" chunks="2" total_size="1000">)"
                                            R"(<chunk id="0" from="0" to="499" method="md5">aa</chunk>)"
                                            R"(<chunk id="1" from="500" to="999" method="md5">bb</chunk></file>)"});
  farm_.cdn(0).route("GET", "/files/broken.xml", CannedResponse{.body = "<file"});
  farm_.cdn(0).route("GET", "/files/missing.xml", CannedResponse{.status = 404});

  const auto described = fromLinks({{url("/files/manual.pdf"), url("/files/manual.xml")}});
  ASSERT_EQ(1u, described.baseFiles().size());
  EXPECT_EQ("abc", described.baseFiles()[0]->md5());
  EXPECT_EQ(2u, fileAt(described, 0).chunks().size());

  test_support::LogCapture log;
  const auto broken = fromLinks({{url("/files/manual.pdf"), url("/files/broken.xml")}});
  ASSERT_EQ(1u, broken.baseFiles().size());
  EXPECT_EQ("manual.pdf", broken.baseFiles()[0]->installPathFileName());
  EXPECT_EQ(1u, fileAt(broken, 0).chunks().size());
  EXPECT_THAT(log.lines(),
              HasSubstr("Could not parse hash list for extras '55' (gameId: '1207'), downloaded from URL: " +
                        url("/files/broken.xml")));
  EXPECT_EQ(1u, reportsOf("Extras-Download-Corrupt-XML"));

  const auto missing = fromLinks({{url("/files/manual.pdf"), url("/files/missing.xml")}});
  EXPECT_EQ(1u, fileAt(missing, 0).chunks().size());
  EXPECT_EQ(1u, reportsOf("Extras-Download-Corrupt-XML"));
}

TEST_F(ExtrasInformationTest, ExtrasLinksAreResolvedThroughTheContentService) {
  farm_.contentSystem().route(
      "GET", "/extras/55", CannedResponse{.body = R"({"downlink": ")" + url("/files/a.pdf") + R"(", "checksum": ""})"});
  farm_.cdn(0).route("HEAD", "/files/a.pdf", sized("7"));
  const auto contents = http::testing_support::runOffMainThread([&] {
    return ProductInformationRetrieval(abort_, pause_, farm_.manager())
        .fetchInformation(extraProduct, manual, std::vector<std::string>{farm_.contentSystem().url("/extras/55")});
  });
  ASSERT_EQ(1u, contents.baseFiles().size());
  EXPECT_EQ("a.pdf", contents.baseFiles()[0]->installPathFileName());
  EXPECT_EQ(7u, fileAt(contents, 0).fileSize());
}

// A name that would leave the download folder is refused like an unreadable one.
TEST_F(ExtrasInformationTest, UnusableSizesAndNamesFailTheExtra) {
  struct Case {
    std::string path;
    CannedResponse reply;
    std::string message;
  };
  const auto link = [&](const std::string& path) { return url(path); };
  const std::vector<Case> cases{
      {"/nolength.pdf", sized(""),
       "Extras file size query failed (URL: " + link("/nolength.pdf") +
           ") for game Id '1207', as 'Content-Length' header field was not found."},
      {"/zero.pdf", sized("0"), "The size of the extra download is zero, URL: (" + link("/zero.pdf") + ")."},
      {"/text.pdf", sized("many"), "Failed to parse file size (URL: " + link("/text.pdf") + ")."},
      {"/gone.pdf", CannedResponse{.status = 404},
       "Could not query extras file size (URL: " + link("/gone.pdf") + ") for game Id '1207'. Response code: 404."},
      {"/d?path=%2E%2E", sized("5"), "Failed to parse file name (URL: " + link("/d?path=%2E%2E") + ")."},
      {"/d?path=a%2F..", sized("5"), "Failed to parse file name (URL: " + link("/d?path=a%2F..") + ")."},
      {"/d?path=.", sized("5"), "Failed to parse file name (URL: " + link("/d?path=.") + ")."},
      {"/d?path=", sized("5"), "Failed to parse file name (URL: " + link("/d?path=") + ")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    farm_.cdn(0).route("HEAD", c.path.substr(0, c.path.find('?')), c.reply);
    EXPECT_EQ(c.message, failure({{link(c.path), ""}}));
  }

  // Nothing listens on port 1.
  const std::string unreachable = "http://127.0.0.1:1/a.pdf";
  EXPECT_EQ(
      "Could not query extras file size (URL: " + unreachable + ") for product '1207'. There was a connection issue.",
      failure({{unreachable, ""}}));
}

}  // namespace
}  // namespace tavrel::content_system::internals
