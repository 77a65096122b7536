#include "http/limited_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/speed_calculators.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"

namespace tavrel::http::internals {
namespace {

using testing::HasSubstr;
using testing::Not;

TAVREL_QT_APPLICATION_FOR_TESTS();

TEST(LimitedDownloaderTest, LimitsBelowOneBytePerSliceSwitchTheLimitOff) {
  LimitedDownloader downloader(nullptr);
  downloader.activateBandwidthLimit(BytesPerSecond(199));
  EXPECT_FALSE(downloader.isBandwidthLimitActive());

  downloader.activateBandwidthLimit(BytesPerSecond(200));
  EXPECT_TRUE(downloader.isBandwidthLimitActive());
  // One byte per slice, ten slices granted at once.
  EXPECT_EQ(10u, downloader.availableBytes(1024));
  EXPECT_EQ(0u, downloader.availableBytes(1024));

  test_support::LogCapture log;
  downloader.activateBandwidthLimit(BytesPerSecond(200));
  EXPECT_THAT(log.lines(), Not(HasSubstr("Bandwidth limit")));
  downloader.deactivateBandwidthLimit();
  downloader.activateBandwidthLimit(BytesPerSecond(200));
  EXPECT_THAT(log.lines(), HasSubstr("Bandwidth limit switched off."));
  EXPECT_THAT(log.lines(), HasSubstr("Bandwidth limit enabled and limit per slice is the same as last time 1."));
  downloader.deactivateBandwidthLimit();
  EXPECT_EQ(1024u, downloader.waitForAvailableBytes(1024));
}

TEST(LimitedDownloaderTest, ReleasedWaitersReadOnWithoutTheLimit) {
  LimitedDownloader downloader(nullptr);
  downloader.activateBandwidthLimit(BytesPerSecond(200));
  downloader.availableBytes(1024);
  std::atomic<std::uint64_t> granted{0};
  // No clock ticks here: without the release the reader would wait for good.
  std::thread reader([&] { granted = downloader.waitForAvailableBytes(512); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0u, granted.load());
  downloader.releaseWaiters();
  reader.join();
  EXPECT_EQ(512u, granted.load());
}

TEST(SpeedCalculatorTest, ReportsTheMeanOfTheLastSixSamplesOnlyWhileStarted) {
  ByteSpeedCalculator calculator(nullptr);
  std::vector<std::uint64_t> reported;
  QObject::connect(&calculator, &ByteSpeedCalculator::speedUpdated,
                   [&](const BytesPerSecond& speed) { reported.push_back(speed.bytesPs()); });
  calculator.addBytes(1000000);
  calculator.start();
  const auto sampled = std::chrono::steady_clock::now();
  calculator.onCalculateSpeed();  // measured against the clock's origin: close to 0
  calculator.onCalculateSpeed();  // within 1 ms of the last sample: unchanged, nothing emitted
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  calculator.addBytes(6000);
  calculator.onCalculateSpeed();
  const std::chrono::duration<double> atMost = std::chrono::steady_clock::now() - sampled;
  ASSERT_FALSE(reported.empty());
  // 6000 bytes in at least 0.1 s (more on a busy machine) is at most 60000 B/s, a sixth of it reported.
  EXPECT_GE(reported.back(), static_cast<std::uint64_t>(0.9 * 6000 / atMost.count() / 6));
  EXPECT_LT(reported.back(), 12000u);
  calculator.stop();
  calculator.addBytes(1000000);
  calculator.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  calculator.onCalculateSpeed();
  EXPECT_LT(reported.back(), 12000u);
}

TEST(SpeedCalculatorTest, TheConfigurableAverageIsWeightedByTimeAndASteadySpeedReportsItself) {
  ConfigurableSpeedCalculator calculator(std::chrono::milliseconds(200), nullptr);
  std::vector<std::uint64_t> reported;
  QObject::connect(&calculator, &ConfigurableSpeedCalculator::speedUpdated,
                   [&](const BytesPerSecond& speed) { reported.push_back(speed.bytesPs()); });
  calculator.onSpeedUpdated(BytesPerSecond(1000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  calculator.onSpeedUpdated(BytesPerSecond(1000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  calculator.onCalculateAverageSpeed();
  ASSERT_EQ(1u, reported.size());
  // The sleeps may run long on a loaded machine; the window counts as its nominal 200 ms.
  EXPECT_GE(reported[0], 950u);
  EXPECT_LE(reported[0], 1500u);

  calculator.onSpeedUpdated(BytesPerSecond(3000));
  calculator.onCalculateAverageSpeed();
  calculator.onCalculateAverageSpeed();  // a quiet interval reports the latest speed once
  calculator.onCalculateAverageSpeed();
  EXPECT_EQ(3000u, reported.back());
  EXPECT_EQ(3u, reported.size());
}

}  // namespace
}  // namespace tavrel::http::internals
