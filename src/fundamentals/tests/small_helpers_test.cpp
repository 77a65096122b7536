#include <stdexcept>
#include <string>
#include <unordered_set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/container_algorithms.h"
#include "fundamentals/event_forwarder.h"
#include "fundamentals/product_id.h"
#include "fundamentals/try_construct.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals {
namespace {

using ::testing::HasSubstr;

TEST(SetDifference, KeepsTheElementsOnlyTheFirstSetHolds) {
  const std::unordered_set<int> a{1, 2, 3};
  const std::unordered_set<int> b{2, 4};
  EXPECT_EQ(container_algorithms::setDifference(a, b), (std::unordered_set<int>{1, 3}));
  EXPECT_EQ(container_algorithms::setDifference(b, a), (std::unordered_set<int>{4}));
  EXPECT_TRUE(container_algorithms::setDifference(a, a).empty());
  EXPECT_EQ(a.size(), 3u);
}

struct Refusing {
  explicit Refusing(int kind) {
    if (kind == 1) throw std::invalid_argument("no such id");
    if (kind == 2) throw 42;
  }
};

TEST(TryConstruct, GivesAnEmptyValueAndAWarningWhenConstructionThrows) {
  test_support::TemporaryFolder folder;
  service_library::Logger::ChangeLogFile("Try", folder.string() + "/try.log", "1.0", "today", {}, 7, 1, 1,
                                         service_library::ConsoleChannelStream::NoConsole, false);
  EXPECT_EQ(internals::TryConstruct<ProductId>(std::uint64_t{42}), ProductId("42"));
  EXPECT_TRUE(internals::TryConstruct<Refusing>(0).has_value());
  EXPECT_FALSE(internals::TryConstruct<Refusing>(1).has_value());
  EXPECT_FALSE(internals::TryConstruct<Refusing>(2).has_value());
  const auto logs = service_library::Logger::GetRecentLogs();
  EXPECT_THAT(logs, HasSubstr("Failed to construct requested object. no such id"));
  EXPECT_THAT(logs, HasSubstr("Failed to construct requested object. An unknown error prevented construction."));
}

struct Recorder {
  void record(const void* sender, const std::string& text) {
    seenSender = sender;
    seen = text;
  }
  const void* seenSender = nullptr;
  std::string seen;
};

TEST(EventForwarder, ReRaisesWithTheSameSenderUntilCleared) {
  Poco::BasicEvent<const std::string> source;
  Poco::BasicEvent<const std::string> target;
  Recorder recorder;
  target += Poco::delegate(&recorder, &Recorder::record);

  EventForwarder forwarder;
  forwarder.bind(source, target);
  const int sender = 0;
  source.notify(&sender, "first");
  EXPECT_EQ(recorder.seen, "first");
  EXPECT_EQ(recorder.seenSender, &sender);

  forwarder.clear();
  source.notify(&sender, "second");
  EXPECT_EQ(recorder.seen, "first");
  target -= Poco::delegate(&recorder, &Recorder::record);
}

}  // namespace
}  // namespace tavrel::fundamentals
