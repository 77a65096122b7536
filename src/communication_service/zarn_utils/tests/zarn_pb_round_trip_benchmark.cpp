// Round trip of a framed request and its response over loopback, against a bare TCP echo of the
// same bytes; run with `ctest -L bench`.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection_manager.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "protocols/frame.h"

namespace zarn {
namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

constexpr int kRounds = 7;
constexpr int kRoundTripsPerRound = 2000;
constexpr std::size_t kContentSize = 1024;

class Echo : public IZarnPbMessageListener, public IZarnPbConnectionManagerListener {
public:
  void OnMessage(std::shared_ptr<const ZarnPbMessage> message) override {
    auto response = std::make_shared<ZarnPbResponseMessage>();
    response->SetSort(message->GetSort());
    response->SetType(message->GetType());
    response->SetReferenceMessageID(message->GetMessageID());
    response->SetCode(ZarnPbResponseCode::OK);
    response->SetContent(message->GetContent());
    connection->SendResponseMessage(response);
  }
  void OnConnectionAccepted(std::shared_ptr<IZarnPbConnection> accepted) override { connection = accepted; }
  void OnConnectionEstablished(std::shared_ptr<IZarnPbConnection> established) override { client = established; }
  void OnConnectionFailed(const ServiceEndpoint&) override {}

  std::shared_ptr<IZarnPbConnection> connection;
  std::shared_ptr<IZarnPbConnection> client;
};

class Counter : public IZarnPbResponseListener {
public:
  void OnResponse(std::shared_ptr<const ZarnPbRequestMessage>, std::shared_ptr<const ZarnPbResponseMessage>) override {
    ++responses;
  }
  void OnError(std::shared_ptr<const ZarnPbRequestMessage>) override { ++errors; }
  int responses = 0;
  int errors = 0;
};

Microseconds Median(std::vector<Microseconds> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Both ends in the service's one thread, driven by its main-loop passes.
Microseconds FramedRoundTrip() {
  auto root = std::make_shared<FakeLoggerRoot>();
  DataProcessorManager manager;
  Scheduler scheduler(&manager, &TimeProvider::GetInstance());
  auto sockets = std::make_shared<TcpSocketManager>("Sockets", root, &manager, &scheduler);
  ZarnPbConnectionManager connections("Bench", root, sockets, &scheduler);
  auto echo = std::make_shared<Echo>();
  const ServiceEndpoint endpoint(false, "127.0.0.1", testing::UnusedLoopbackPort());
  connections.StartListening(endpoint, echo);
  connections.Connect(endpoint, echo);
  testing::PumpUntil(manager, [&] { return echo->connection && echo->client; });
  echo->connection->Initialize(echo);
  echo->client->Initialize(nullptr);
  auto counter = std::make_shared<Counter>();
  const std::string content(kContentSize, 'c');

  std::vector<Microseconds> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int trip = 0; trip < kRoundTripsPerRound; ++trip) {
      auto request = std::make_shared<ZarnPbRequestMessage>();
      request->SetSort(1);
      request->SetType(7);
      request->SetContent(content);
      const int expected = counter->responses + 1;
      echo->client->SendRequestMessage(request, counter);
      while (counter->responses < expected) manager.ProcessData();
    }
    times.push_back((std::chrono::steady_clock::now() - start) / kRoundTripsPerRound);
  }
  EXPECT_EQ(counter->errors, 0);
  return Median(times);
}

// The same number of bytes each way, written and read with plain blocking calls in one thread.
Microseconds BareEchoRoundTrip(std::size_t bytes) {
  testing::LoopbackPeer server;
  testing::LoopbackPeer client;
  client.ConnectTo(server.Port());
  server.Accept();
  const std::string message(bytes, 'c');
  std::vector<Microseconds> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int trip = 0; trip < kRoundTripsPerRound; ++trip) {
      client.Write(message);
      server.Write(server.Read(bytes));
      client.Read(bytes);
    }
    times.push_back((std::chrono::steady_clock::now() - start) / kRoundTripsPerRound);
  }
  return Median(times);
}

TEST(ZarnPbRoundTripBenchmark, FramedAgainstBareEcho) {
  tavrel::protocols::Header header;
  header.set_sort(1);
  header.set_type(7);
  header.set_oseq(kRoundTripsPerRound);
  const std::size_t frameBytes = tavrel::protocols::writeFrame(header, std::string(kContentSize, 'c')).size();
  const Microseconds framed = FramedRoundTrip();
  const Microseconds bare = BareEchoRoundTrip(frameBytes);
  std::cout << "framed request/response of " << kContentSize << " content bytes (" << frameBytes
            << " on the wire): median " << framed.count() << " us per round trip\n"
            << "bare TCP echo of " << frameBytes << " bytes: median " << bare.count() << " us per round trip\n"
            << "ratio framed/bare: " << framed.count() / bare.count() << "\n";
}

}  // namespace
}  // namespace zarn
