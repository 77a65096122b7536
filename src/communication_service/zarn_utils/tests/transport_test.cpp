#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/tcp_socket.h"
#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"

namespace zarn {
namespace {

using testing::FakeTimeProvider;
using testing::LoopbackPeer;
using testing::PumpUntil;
using testing::RecordingLoggerRoot;

// A channel the test controls: what the transport writes is kept, each write may be cut short.
class ScriptedTransport : public AbstractBufferedTransport {
public:
  static std::shared_ptr<ScriptedTransport> Create(std::shared_ptr<ILoggerRoot> root, Scheduler* scheduler) {
    std::shared_ptr<ScriptedTransport> transport(new ScriptedTransport(std::move(root), scheduler));
    transport->Initialize(transport);
    return transport;
  }
  ~ScriptedTransport() override { CloseImpl(false); }

  std::string toReceive;
  std::vector<std::size_t> writeLimits;  // one per write; unlimited when exhausted
  std::vector<std::size_t> writeSizes;
  std::string written;
  bool open = true;

protected:
  std::size_t ReceiveInternal(void* data, std::size_t length) override {
    const std::size_t count = std::min(length, toReceive.size());
    toReceive.copy(static_cast<char*>(data), count);
    toReceive.erase(0, count);
    return count;
  }
  std::size_t SendInternal(const void* data, std::size_t length) override {
    writeSizes.push_back(length);
    std::size_t count = length;
    if (writeSizes.size() <= writeLimits.size()) count = std::min(length, writeLimits[writeSizes.size() - 1]);
    written.append(static_cast<const char*>(data), count);
    return count;
  }
  bool CloseInternal(bool) override {
    const bool wasOpen = open;
    open = false;
    return wasOpen;
  }

private:
  ScriptedTransport(std::shared_ptr<ILoggerRoot> root, Scheduler* scheduler)
      : AbstractBufferedTransport("ScriptedTransport", std::move(root), scheduler, 65536, 65536) {}
};

class CountingListener : public ITransportListener {
public:
  void OnDataReceived() override {
    ++dataEvents;
    if (onData) onData();
  }
  void OnClosed() override { ++closeEvents; }

  int dataEvents = 0;
  int closeEvents = 0;
  std::function<void()> onData;
};

class TransportTest : public ::testing::Test {
protected:
  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
};

TEST_F(TransportTest, SendsQueuedBytesInChunksAndKeepsWhatAShortWriteLeft) {
  auto transport = ScriptedTransport::Create(root, &scheduler);
  transport->Send(std::string());
  transport->ProcessData();
  EXPECT_TRUE(transport->writeSizes.empty());

  const std::string bytes(100000, 'x');
  transport->Send(bytes);
  transport->ProcessData();
  EXPECT_EQ(transport->writeSizes, (std::vector<std::size_t>{65536, 34464}));

  transport->writeSizes.clear();
  transport->written.clear();
  transport->writeLimits = {1000};
  transport->Send(std::string("a") + std::string(99999, 'b'));
  transport->ProcessData();
  EXPECT_EQ(transport->written, std::string("a") + std::string(999, 'b'));
  transport->ProcessData();
  EXPECT_EQ(transport->written.size(), 100000u);
  EXPECT_EQ(transport->written.substr(1000), std::string(99000, 'b'));
}

TEST_F(TransportTest, ReadsAreAllOrNothingAndPeeksConsumeNothing) {
  auto transport = ScriptedTransport::Create(root, &scheduler);
  transport->toReceive = "123456789";
  transport->ProcessData();

  std::string bytes;
  EXPECT_FALSE(transport->ReadData(bytes, 10));
  EXPECT_EQ(transport->GetDataSize(), 9u);
  bytes = "x";
  EXPECT_EQ(transport->PeekData(bytes, 100), 9u);
  EXPECT_EQ(bytes, "123456789");
  EXPECT_TRUE(transport->PopData(2));
  char array[3] = {};
  EXPECT_TRUE(transport->ReadData(array, 3));
  EXPECT_EQ(std::string(array, 3), "345");
  EXPECT_TRUE(transport->PopData(100));
  EXPECT_EQ(transport->GetDataSize(), 0u);
}

TEST_F(TransportTest, ListenerHearsTheCloseOnceAndMayDropTheTransportInsideACallback) {
  auto listener = std::make_shared<CountingListener>();
  auto transport = ScriptedTransport::Create(root, &scheduler);
  std::weak_ptr<ScriptedTransport> watched = transport;
  transport->SetListener(listener);
  transport->RegisterAsDataProcessor(&manager);
  listener->onData = [&transport] { transport.reset(); };
  watched.lock()->toReceive = "data";

  watched.lock()->ProcessData();  // the transport reads, its listener lets go of it
  EXPECT_EQ(listener->dataEvents, 1);
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(watched.lock()->GetDataSize(), 4u);

  EXPECT_TRUE(watched.lock()->Close());
  EXPECT_FALSE(watched.lock()->Close());
  EXPECT_EQ(listener->closeEvents, 1);
  scheduler.ProcessData();  // the lifetime extensions run out
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(listener->closeEvents, 1);
}

class TcpSocketTest : public TransportTest {
protected:
  std::shared_ptr<boost::asio::io_context> io = std::make_shared<boost::asio::io_context>();

  std::shared_ptr<TcpSocket> Socket(std::uint16_t port, const std::string& host = "127.0.0.1") {
    return TcpSocket::Create(root, SocketAddress(host, port), io, &scheduler);
  }
};

TEST_F(TcpSocketTest, ExchangesBytesWithAPeerAndConnectsOnlyOnce) {
  LoopbackPeer peer;
  auto socket = Socket(peer.Port());
  auto listener = std::make_shared<CountingListener>();
  socket->SetListener(listener);
  ASSERT_TRUE(socket->Connect());
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(socket->Connect());  // already open: no second connection
  socket->RegisterAsDataProcessor(&manager);

  socket->Send("ping");
  manager.ProcessData();
  EXPECT_EQ(peer.Read(4), "ping");
  peer.Write("pong");
  ASSERT_TRUE(PumpUntil(manager, [&] { return socket->GetDataSize() == 4; }));
  std::string reply;
  EXPECT_TRUE(socket->ReadData(reply, 4));
  EXPECT_EQ(reply, "pong");

  EXPECT_TRUE(socket->Close());
  EXPECT_TRUE(peer.SeesClose());
  EXPECT_FALSE(socket->Close());
  EXPECT_EQ(listener->closeEvents, 1);
  EXPECT_FALSE(peer.Accept(std::chrono::milliseconds(50)));
}

TEST_F(TcpSocketTest, BytesSentJustBeforeThePeerClosesAreDeliveredBeforeTheClose) {
  LoopbackPeer peer;
  auto socket = Socket(peer.Port());
  std::vector<std::string> events;
  auto listener = std::make_shared<CountingListener>();
  listener->onData = [&] { events.push_back("data:" + std::to_string(socket->GetDataSize())); };
  socket->SetListener(listener);
  ASSERT_TRUE(socket->Connect());
  ASSERT_TRUE(peer.Accept());
  socket->RegisterAsDataProcessor(&manager);

  peer.Write("last words");
  peer.CloseConnection();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both arrive before the next read
  ASSERT_TRUE(PumpUntil(manager, [&] { return listener->closeEvents == 1; }));
  for (int pass = 0; pass < 5; ++pass) manager.ProcessData();

  EXPECT_EQ(events, (std::vector<std::string>{"data:10"}));
  EXPECT_EQ(listener->closeEvents, 1);
  std::string words;
  EXPECT_TRUE(socket->ReadData(words, 10));
  EXPECT_EQ(words, "last words");
  const auto closedByPeer = std::count_if(root->lines.begin(), root->lines.end(), [](const auto& line) {
    return line.message == "Socket has been closed by peer";
  });
  EXPECT_EQ(closedByPeer, 1);
}

TEST_F(TcpSocketTest, ConnectFailsOnARefusedPortAndGivesUpAfterItsTimeOut) {
  auto refused = Socket(testing::UnusedLoopbackPort());
  EXPECT_FALSE(refused->Connect());
  EXPECT_EQ(root->lines.back().message.rfind("Failed to connect after resolving DNS: address=127.0.0.1:", 0), 0u);

  // A listener whose queue is full lets further connection attempts hang.
  LoopbackPeer full(0);
  std::vector<std::shared_ptr<TcpSocket>> fillers;
  for (int index = 0; index < 2; ++index) {
    fillers.push_back(Socket(full.Port()));
    fillers.back()->SetConnectTimeout(TimeInterval(50 * 1000));
    fillers.back()->Connect();
  }
  auto hanging = Socket(full.Port());
  hanging->SetConnectTimeout(TimeInterval(200 * 1000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(hanging->Connect());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(2));
}

}  // namespace
}  // namespace zarn
