#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/memory_transport.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "protocols/frame.h"

namespace zarn {
namespace {

using testing::FakeTimeProvider;
using testing::MemoryTransport;
using testing::RecordingLoggerRoot;

constexpr std::uint64_t kMillisecond = 1000;

class FakeConnector : public IConnector {
public:
  FakeConnector(std::shared_ptr<ILoggerRoot> root, const FakeTimeProvider& clock)
      : root_(std::move(root)), clock_(clock) {}

  void Connect(std::shared_ptr<IConnectorListener> listener) override {
    waiting.push_back(std::move(listener));
    attemptTimes.push_back(clock_.GetTime().GetMicroseconds());
  }
  std::shared_ptr<MemoryTransport> Succeed() {
    auto transport = std::make_shared<MemoryTransport>(root_);
    Take()->OnConnectionEstablished(transport);
    return transport;
  }
  void Fail() { Take()->OnConnectionFailed(); }

  std::vector<std::shared_ptr<IConnectorListener>> waiting;
  std::vector<std::uint64_t> attemptTimes;

private:
  std::shared_ptr<IConnectorListener> Take() {
    auto listener = waiting.front();
    waiting.erase(waiting.begin());
    return listener;
  }

  std::shared_ptr<ILoggerRoot> root_;
  const FakeTimeProvider& clock_;
};

class Events : public IZarnPbResponseListener,
               public IZarnPbConnectionEstablishedListener,
               public IZarnPbConnectionListener {
public:
  void OnResponse(std::shared_ptr<const ZarnPbRequestMessage> request,
                  std::shared_ptr<const ZarnPbResponseMessage>) override {
    log.push_back("response " + std::to_string(request->GetMessageID()));
  }
  void OnError(std::shared_ptr<const ZarnPbRequestMessage>) override { log.push_back("error"); }
  void OnConnectionEstablished() override { log.push_back("established"); }
  void OnConnectionClosed() override { log.push_back("closed"); }
  std::vector<std::string> log;
};

std::vector<tavrel::protocols::Frame> TakeFrames(std::string& bytes) {
  std::vector<tavrel::protocols::Frame> frames;
  while (auto frame = tavrel::protocols::tryReadFrame(bytes, 1 << 20)) {
    bytes.erase(0, frame->frameSize);
    frames.push_back(*frame);
  }
  return frames;
}

std::string ResponseFrame(std::uint32_t sort, std::uint32_t type, std::uint32_t answered) {
  tavrel::protocols::Header header;
  header.set_sort(sort);
  header.set_type(type);
  header.set_rseq(answered);
  return tavrel::protocols::writeFrame(header, std::string());
}

class SelfManagingZarnPbConnectionTest : public ::testing::Test {
protected:
  std::shared_ptr<SelfManagingZarnPbConnection> Make(std::int32_t mode) {
    auto connection = SelfManagingZarnPbConnection::Create("Broker", root, &scheduler, connector, mode, events, events);
    connection->Initialize(nullptr);
    return connection;
  }
  static std::shared_ptr<ZarnPbRequestMessage> Request(ZarnPbRequestHeader::RetryMode mode) {
    auto request = std::make_shared<ZarnPbRequestMessage>();
    request->SetSort(2);
    request->SetType(3);
    request->SetTimeout(10);
    request->SetRetryMode(mode);
    return request;
  }
  void Advance(std::uint64_t microseconds) {
    clock.Advance(microseconds);
    manager.ProcessData();
  }
  bool Logged(const std::string& text) const { return root->Logged(text); }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  std::shared_ptr<FakeConnector> connector = std::make_shared<FakeConnector>(root, clock);
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(SelfManagingZarnPbConnectionTest, OnDemandTheFirstRequestConnectsAndGoesOutOnceConnected) {
  auto connection = Make(SelfManagingZarnPbConnection::MODE_ON_DEMAND | SelfManagingZarnPbConnection::MODE_RECONNECT);
  EXPECT_TRUE(connector->waiting.empty());
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::LIMITED_RETRY), events);
  ASSERT_EQ(connector->waiting.size(), 1u);
  EXPECT_TRUE(Logged("Scheduling request message for sending later: no connection"));
  // A second request while connecting asks for no second connection.
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::LIMITED_RETRY), events);
  EXPECT_EQ(connector->waiting.size(), 1u);

  auto transport = connector->Succeed();
  const auto frames = TakeFrames(transport->sent);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header.oseq(), 1u);
  EXPECT_EQ(frames[1].header.oseq(), 2u);
  EXPECT_EQ(events->log, std::vector<std::string>{"established"});

  transport->Deliver(ResponseFrame(2, 3, 2) + ResponseFrame(2, 3, 1));
  EXPECT_EQ(events->log, (std::vector<std::string>{"established", "response 2", "response 1"}));

  auto eager = Make(SelfManagingZarnPbConnection::MODE_RECONNECT);
  EXPECT_EQ(connector->waiting.size(), 1u);
}

TEST_F(SelfManagingZarnPbConnectionTest, FailedAttemptsBackOffAndASuccessResetsTheDelay) {
  auto connection = Make(SelfManagingZarnPbConnection::MODE_RECONNECT);
  const std::uint64_t start = clock.GetTime().GetMicroseconds();
  ASSERT_EQ(connector->waiting.size(), 1u);
  for (std::uint64_t delay : {100, 200, 400, 800, 800}) {
    connector->Fail();
    Advance(delay * kMillisecond - 1);
    EXPECT_TRUE(connector->waiting.empty()) << delay;
    Advance(1);
    ASSERT_EQ(connector->waiting.size(), 1u) << delay;
  }
  EXPECT_EQ(connector->attemptTimes.back() - start, (100 + 200 + 400 + 800 + 800) * kMillisecond);

  auto transport = connector->Succeed();
  transport->Drop();
  // Not on demand: the loss is followed by an attempt at once, and its failure waits 100 ms again.
  ASSERT_EQ(connector->waiting.size(), 1u);
  EXPECT_EQ(events->log, (std::vector<std::string>{"established", "closed"}));
  connector->Fail();
  Advance(100 * kMillisecond);
  EXPECT_EQ(connector->waiting.size(), 1u);
}

TEST_F(SelfManagingZarnPbConnectionTest, ARequestOutlivesALostConnectionWhileItsRetriesLast) {
  auto connection = Make(SelfManagingZarnPbConnection::MODE_ON_DEMAND | SelfManagingZarnPbConnection::MODE_RECONNECT);
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::LIMITED_RETRY), events);
  auto first = connector->Succeed();
  ASSERT_EQ(TakeFrames(first->sent).size(), 1u);
  first->Drop();
  manager.ProcessData();
  ASSERT_EQ(connector->waiting.size(), 1u);
  auto second = connector->Succeed();
  const auto frames = TakeFrames(second->sent);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.oseq(), 1u);
  second->Deliver(ResponseFrame(2, 3, 1));
  // The copy the timed-out attempt left behind cannot report the request a second time.
  Advance(60 * 1000 * kMillisecond);
  EXPECT_EQ(events->log, (std::vector<std::string>{"established", "closed", "established", "response 1"}));
}

TEST_F(SelfManagingZarnPbConnectionTest, ARequestResentByBothLevelsIsReportedOnce) {
  auto connection = Make(SelfManagingZarnPbConnection::MODE_ON_DEMAND | SelfManagingZarnPbConnection::MODE_RECONNECT);
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::LIMITED_RETRY), events);
  auto transport = connector->Succeed();
  Advance(10 * 1000 * kMillisecond);
  manager.ProcessData();
  EXPECT_EQ(TakeFrames(transport->sent).size(), 3u);
  transport->Deliver(ResponseFrame(2, 3, 1));
  for (int step = 0; step < 20; ++step) Advance(20 * 1000 * kMillisecond);
  EXPECT_EQ(events->log, (std::vector<std::string>{"established", "response 1"}));
}

TEST_F(SelfManagingZarnPbConnectionTest, WithoutReconnectALostConnectionStaysLostAndRequestsTimeOutOnce) {
  auto connection = Make(SelfManagingZarnPbConnection::MODE_ON_DEMAND);
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::NO_RETRY), events);
  auto transport = connector->Succeed();
  transport->Drop();
  EXPECT_EQ(events->log, (std::vector<std::string>{"established", "error", "closed"}));

  events->log.clear();
  connection->SendRequestMessage(Request(ZarnPbRequestHeader::NO_RETRY), events);
  connection->SendAdHocMessage(std::make_shared<ZarnPbMessage>());
  EXPECT_TRUE(connector->waiting.empty());
  EXPECT_TRUE(Logged("Not sending ad-hoc message: no connection"));
  Advance(10 * 1000 * kMillisecond);
  EXPECT_EQ(events->log, std::vector<std::string>{"error"});
  Advance(100 * 1000 * kMillisecond);
  EXPECT_EQ(events->log, std::vector<std::string>{"error"});
}

}  // namespace
}  // namespace zarn
