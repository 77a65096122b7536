#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "content_system/download_tracker.h"
#include "error_handling/traced_error.h"
#include "tests/support/thrown_message.h"

namespace tavrel::content_system::internals {
namespace {

using State = DownloadTrackingInfo::DownloadState;
using error_handling::TracedError;
using fundamentals::nullopt;

PhysicalDownloadId subChunk(std::uint64_t index, std::uint32_t download = 1) {
  return {download, "bin/game.bin", 0, index};
}

State stateOf(const DownloadTracker& tracker, const PhysicalDownloadId& id) {
  for (const auto& record : tracker.rawData(id.downloadId))
    if (!(record->id < id) && !(id < record->id)) return record->state;
  ADD_FAILURE() << "no record";
  return State::Planned;
}

class DownloadTrackerTest : public testing::Test {
protected:
  DownloadTrackerTest() {
    metrics_.addCdn("edge-a", 1, 1, {2});
    metrics_.addCdn("edge-b", 1, 1, {2});
  }
  // Walks a record through the steps; each letter names one event.
  void walk(const PhysicalDownloadId& id, const std::string& steps) {
    for (const char step : steps) {
      switch (step) {
        case 'p':
          tracker_.downloadPlanned(id, 1024);
          break;
        case 'a':
          tracker_.cdnAssigned(id, "edge-a");
          break;
        case 'b':
          tracker_.cdnAssigned(id, "edge-b");
          break;
        case 's':
          tracker_.downloadStarted(id, metrics_);
          break;
        case 'f':
          tracker_.downloadFailed(id, 10, metrics_, CdnFailure::Timeout, nullopt);
          break;
        case 'x':
          tracker_.downloadFailed(id, 10, metrics_, CdnFailure::Aborted, nullopt);
          break;
        case 'r':
          tracker_.downloadRetried(id);
          break;
        case 'd':
          tracker_.downloadFinished(id, 1024, metrics_);
          break;
        case 'v':
          tracker_.downloadVerified(id);
          break;
      }
    }
  }

  fundamentals::StdChronoClock<std::chrono::steady_clock> clock_;
  CdnMetrics metrics_ = CdnMetrics::empty(clock_);
  DownloadTracker tracker_;
};

TEST_F(DownloadTrackerTest, OnlyTheAllowedTransitionsAreTaken) {
  struct Case {
    std::string allowed;  // steps that get the record there
    char refused;
    State state;
  };
  const std::vector<Case> cases{
      {"p", 's', State::Planned},      {"pa", 'd', State::CdnAssigned},       {"pas", 'r', State::InProgress},
      {"pasf", 'd', State::Failed},    {"pasfr", 'v', State::PlannedRetried}, {"pasd", 'r', State::Finished},
      {"pasdv", 'v', State::Verified}, {"pd", 'a', State::Finished},
  };
  std::uint64_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowed + " then " + c.refused);
    const auto id = subChunk(index++);
    walk(id, c.allowed);
    EXPECT_EQ(c.state, stateOf(tracker_, id));
    EXPECT_THAT(test_support::messageOf<TracedError>([&] { walk(id, std::string(1, c.refused)); }),
                testing::StartsWith("Invalid transition of 'PhysicalDownloadId(Download ID: 1, File Path: "
                                    "bin/game.bin, Chunk ID: 0, Sub-chunk ID: "));
    EXPECT_EQ(c.state, stateOf(tracker_, id));
  }
  EXPECT_EQ(
      "Invalid transition of 'PhysicalDownloadId(Download ID: 1, File Path: bin/game.bin, Chunk ID: 0, "
      "Sub-chunk ID: 6)' from 'Verified' to 'Verified'.",
      test_support::messageOf<TracedError>([&] { walk(subChunk(6), "v"); }));
  EXPECT_EQ("Same id cannot be planned again", test_support::messageOf<TracedError>([&] { walk(subChunk(0), "p"); }));
  EXPECT_EQ("Trying to access non-existent element.",
            test_support::messageOf<TracedError>([&] { walk(subChunk(99), "a"); }));
}

TEST_F(DownloadTrackerTest, CdnFiguresFollowTheRequestsOnThem) {
  // A request that fails on one CDN and succeeds on another.
  walk(subChunk(0), "pasfrbs");
  EXPECT_EQ(1u, tracker_.rawData(1, "edge-b").size());
  EXPECT_TRUE(tracker_.rawData(1, "edge-a").empty());
  // Two at once on edge-b: its busy time runs until the last one is done.
  walk(subChunk(1), "pbs");
  walk(subChunk(0), "d");
  EXPECT_TRUE(std::as_const(metrics_)["edge-b"].downloadTime().isTracking());
  walk(subChunk(1), "d");
  EXPECT_FALSE(std::as_const(metrics_)["edge-b"].downloadTime().isTracking());
  // Another download on the same CDN does not keep it busy for this one.
  walk(subChunk(0, 2), "pbs");
  walk(subChunk(2), "pbsx");
  EXPECT_EQ(2048u, std::as_const(metrics_)["edge-b"].fetchedBytes());
  EXPECT_TRUE(std::as_const(metrics_)["edge-b"].failures().empty());  // aborts are not failures
  const auto edgeA = std::as_const(metrics_)["edge-a"];
  ASSERT_EQ(1u, edgeA.failures().size());
  EXPECT_EQ(CdnFailure::Timeout, edgeA.failures().front().first);
  EXPECT_EQ(10u, edgeA.failedBytes());
  EXPECT_FALSE(edgeA.downloadTime().isTracking());

  // A sub-chunk already on disk finishes without a CDN and counts nowhere.
  walk(subChunk(3), "pd");
  EXPECT_EQ(1u, tracker_.rawData(1, DownloadTrackingInfo::hostNotSet_).size());
  EXPECT_EQ((std::vector<std::string>{"edge-a", "edge-b", DownloadTrackingInfo::hostNotSet_}), tracker_.knownCdns(1));
  for (const auto& record : tracker_.rawData(1)) {
    EXPECT_EQ(record->id.subChunkIndex == 0 ? 1u : 0u, record->retryCount);
  }
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), tracker_.knownDownloadIds());
  EXPECT_EQ(1u, tracker_.cleanupDownloadId(1));
  EXPECT_EQ(0u, tracker_.cleanupDownloadId(1));
  EXPECT_TRUE(tracker_.rawData(1).empty());
}

}  // namespace
}  // namespace tavrel::content_system::internals
