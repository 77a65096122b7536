#pragma once
// The communication service as the peer's tests see it: a real TCP listener on 127.0.0.1 that
// reads and writes raw frames, and the peer's own on-demand connection to it, driven by a main
// loop the test pumps with a clock it moves.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "peer/zarn_utils/scheduling/scheduler.h"

namespace tavrel::peer::testing {

using Frame = std::pair<zarn::internals::ZarnPbWireHeader, std::string>;

class ServiceStandIn {
public:
  ServiceStandIn()
      : connector_(std::make_shared<zarn_1_92_2::TcpSocketConnector>(
            "CommunicationService", root, &manager, &scheduler,
            zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", service_.Port()))),
        connection(zarn_1_92_2::SelfManagingZarnPbConnection::Create(
            "CommunicationService", root, &scheduler, connector_,
            zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND, nullptr, nullptr)) {}

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return zarn::testing::PumpUntil(manager, done, timeout);
  }

  // The next frame the peer sent, accepting its link first; an empty header sort 0 when none came.
  Frame Receive() {
    if (!accepted_) accepted_ = Pump([&] { return service_.Accept(std::chrono::milliseconds(1)); });
    const auto read = [&](std::size_t count) {
      std::string bytes;
      if (count == 0) return bytes;
      Pump([&] {
        bytes += service_.Read(count - bytes.size(), std::chrono::milliseconds(1));
        return bytes.size() == count;
      });
      return bytes;
    };
    const std::string length = read(2);
    if (length.size() != 2) return {};
    const std::size_t headerSize = (static_cast<unsigned char>(length[0]) << 8) | static_cast<unsigned char>(length[1]);
    auto header = zarn::internals::ParseZarnPbWireHeader(read(headerSize));
    std::string content = read(header.size.value_or(0));
    return {header, content};
  }
  // Whether the peer sent anything within `wait`.
  bool SentNothing(std::chrono::milliseconds wait = std::chrono::milliseconds(100)) {
    if (!accepted_) {
      accepted_ = Pump([&] { return service_.Accept(std::chrono::milliseconds(1)); }, wait);
      if (!accepted_) return true;
    }
    std::string bytes;
    Pump([&] { return !(bytes += service_.Read(1, std::chrono::milliseconds(1))).empty(); }, wait);
    return bytes.empty();
  }

  void Send(zarn::internals::ZarnPbWireHeader header, const std::string& content) {
    service_.Write(zarn::internals::WriteZarnPbFrame(std::move(header), content));
  }
  // The service's answer to `request` with `code`.
  void Answer(const Frame& request, std::uint32_t code, const std::string& content, std::uint32_t type = 0) {
    zarn::internals::ZarnPbWireHeader header;
    header.sort = request.first.sort;
    header.type = type != 0 ? type : request.first.type + 1;
    header.rseq = request.first.oseq.value_or(0);
    header.code = code;
    Send(header, content);
  }
  // A request or notification from the service: `id` 0 is ad hoc.
  void Push(std::uint32_t sort, std::uint32_t type, std::uint32_t id, const std::string& content) {
    zarn::internals::ZarnPbWireHeader header;
    header.sort = sort;
    header.type = type;
    if (id != 0) header.oseq = id;
    Send(header, content);
  }
  // The service closes the link.
  void Hangup() { service_.CloseConnection(); }
  // Opens the link from the peer's side with a request the service never answers.
  void Connect() {
    auto request = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
    request->SetSort(99);
    request->SetType(1);
    request->SetRetryMode(zarn_1_92_2::ZarnPbRequestHeader::NO_RETRY);
    connection->SendRequestMessage(request, nullptr);
    Receive();
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};

private:
  zarn::testing::LoopbackPeer service_;
  bool accepted_ = false;
  std::shared_ptr<zarn_1_92_2::TcpSocketConnector> connector_;

public:
  std::shared_ptr<zarn_1_92_2::SelfManagingZarnPbConnection> connection;
};

}  // namespace tavrel::peer::testing
