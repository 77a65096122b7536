#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/images/image_http_client.h"
#include "peer/zarn_utils/threading/thread_factory.h"
#include "tests/support/test_backend.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

using tavrel::test_support::CannedResponse;
using tavrel::test_support::TestBackend;

// A PNG written by stb's encoder, independent of the decoder under test.
std::string Png(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  std::string bytes;
  stbi_write_png_to_func([](void* context, void* data,
                            int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
                         &bytes, width, height, channels, pixels.data(), width * channels);
  return bytes;
}

const std::vector<std::uint8_t> kRgbPixels = {10,  20,  30,  40,  50,  60,  70,  80,  90,
                                              100, 110, 120, 130, 140, 150, 160, 170, 180};

TEST(PeerZarnImageTest, DecodesToRgbaAndCopiesOnlyIntoABufferLargeEnough) {
  const std::string png = Png(2, 3, 3, kRgbPixels);
  const zarn_1_92_2::ZarnImage image(png.data(), static_cast<std::uint32_t>(png.size()));
  EXPECT_EQ(image.GetWidth(), 2u);
  EXPECT_EQ(image.GetHeight(), 3u);
  EXPECT_EQ(image.GetColorFormat(), 4u);
  EXPECT_EQ(image.GetLength(), 24u);

  std::vector<std::uint8_t> texture(26, 7);
  image.GetTexture(texture.data(), 26);
  for (std::size_t pixel = 0; pixel < 6; ++pixel) {
    EXPECT_EQ(texture[pixel * 4], kRgbPixels[pixel * 3]);
    EXPECT_EQ(texture[pixel * 4 + 2], kRgbPixels[pixel * 3 + 2]);
    EXPECT_EQ(texture[pixel * 4 + 3], 255);
  }
  EXPECT_EQ(texture[24], 7);  // the rest of the buffer stays as it was
  std::vector<std::uint8_t> small(23, 7);
  EXPECT_THROW(image.GetTexture(small.data(), 23), zarn_1_92_2::InvalidArgumentError);
  EXPECT_EQ(small, std::vector<std::uint8_t>(23, 7));

  const std::string html = "<html><body>not an image</body></html>";
  EXPECT_THROW(zarn_1_92_2::ZarnImage(html.data(), static_cast<std::uint32_t>(html.size())),
               zarn_1_92_2::InvalidArgumentError);
  EXPECT_THROW(zarn_1_92_2::ZarnImage(png.data(), 20), zarn_1_92_2::InvalidArgumentError);  // cut short

  const zarn_1_92_2::ZarnImage copy(kRgbPixels.data(), 2, 3, 3);
  std::vector<std::uint8_t> copied(18);
  copy.GetTexture(copied.data(), 18);
  EXPECT_EQ(copied, kRgbPixels);
}

class ImageEvents : public zarn_1_92_2::IImageGetImageListener {
public:
  void OnGetImageSuccess(const std::string& url, std::shared_ptr<zarn_1_92_2::ZarnImage> image) override {
    log.push_back("image " + url + " " + std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight()));
  }
  void OnGetImageFailure(const std::string& url, zarn_1_92_2::FailureReason) override {
    log.push_back("failed " + url);
  }

  std::vector<std::string> log;
};

class PeerImageHttpClientTest : public ::testing::Test {
protected:
  PeerImageHttpClientTest() { registry->RegisterListener<zarn_1_92_2::IImageGetImageListener>(registered); }
  std::shared_ptr<zarn_1_92_2::ThreadedHttpClient> MakeHttpClient() {
    zarn_1_92_2::HttpClientConfiguration configuration;
    configuration.SetThreadCount(2);
    return std::make_shared<zarn_1_92_2::ThreadedHttpClient>(zarn_1_92_2::internals::PeerThreadFactory(), root,
                                                             &manager, application, configuration,
                                                             std::make_shared<zarn::Random>(), std::nullopt);
  }
  bool Pump(std::size_t events) {
    return zarn::testing::PumpUntil(manager, [&] { return registered->log.size() >= events; });
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn_1_92_2::DataProcessorManager manager;
  const zarn_1_92_2::ApplicationInfo application{"Game", "1.0", {}};
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry =
      std::make_shared<zarn_1_92_2::GenericListenerRegistry>(root);
  std::shared_ptr<ImageEvents> registered = std::make_shared<ImageEvents>();
  TestBackend backend;
  std::shared_ptr<zarn_1_92_2::ThreadedHttpClient> http = MakeHttpClient();
  zarn_1_92_2::ImageHttpClient images{root, http, registry};
};

TEST_F(PeerImageHttpClientTest, DownloadsAndDecodesForTheGivenAndTheRegisteredListeners) {
  backend.route("GET", "/avatars/7.png", CannedResponse{.status = 200, .body = Png(2, 3, 3, kRgbPixels)});
  auto given = std::make_shared<ImageEvents>();
  const std::string url = backend.url("/avatars/7.png?size=large");
  ASSERT_TRUE(images.GetImage(url, given));
  ASSERT_TRUE(Pump(1));
  EXPECT_EQ(given->log, (std::vector<std::string>{"image " + url + " 2x3"}));
  EXPECT_EQ(registered->log, given->log);
  ASSERT_EQ(backend.requests("/avatars/7.png").size(), 1u);
  EXPECT_EQ(backend.requests("/avatars/7.png")[0].uri.find("size="), std::string::npos);  // the path alone
}

TEST_F(PeerImageHttpClientTest, FailuresReachTheListenersOnceAndRefusedUrlsSendNothing) {
  backend.route("GET", "/page", CannedResponse{.status = 200, .body = "<html></html>"});
  backend.route("GET", "/gone.png", CannedResponse{.status = 500});
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(zarn::testing::UnusedLoopbackPort()) + "/avatar.png";
  for (const std::string& url : {backend.url("/page"), backend.url("/gone.png"), unreachable}) {
    ASSERT_TRUE(images.GetImage(url, nullptr));
    ASSERT_TRUE(Pump(registered->log.size() + 1)) << url;
    EXPECT_EQ(registered->log.back(), "failed " + url);
  }
  EXPECT_EQ(backend.requests("/gone.png").size(), 1u);  // never resent
  EXPECT_TRUE(root->Logged("Failed to get image: invalid data"));
  EXPECT_TRUE(root->Logged("Failed to get image: invalid response"));
  EXPECT_TRUE(root->Logged("Got an error on a get image"));

  const std::size_t sent = backend.requestCount();
  EXPECT_FALSE(images.GetImage(backend.url("/"), nullptr));
  EXPECT_FALSE(images.GetImage("http://127.0.0.1:" + std::to_string(backend.port()), nullptr));
  EXPECT_FALSE(images.GetImage("ftp://host/a.png", nullptr));
  EXPECT_TRUE(root->Logged("Failed to parse URL: none request found"));
  EXPECT_TRUE(root->Logged("Failed to parse URL=ftp://host/a.png"));
  for (int pass = 0; pass < 20; ++pass) manager.ProcessData();
  EXPECT_EQ(backend.requestCount(), sent);
  EXPECT_EQ(registered->log.size(), 3u);
}

}  // namespace
