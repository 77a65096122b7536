#pragma once
// `WebSocket`: the client side of an RFC 6455 connection as a transport over an upgraded TCP or
// TLS transport. Every send goes out as one final binary frame; the payloads of received data
// frames are appended to the incoming buffer, so frame boundaries mean nothing to the layer
// above (a framed protobuf connection runs over it as over a TCP socket).
//
//   auto webSocket = zarn::WebSocket::Create(loggerRoot, tcpTransport, &scheduler, heartbeat, true);
//   webSocket->SetListener(listener);            // OnDataReceived once per complete message
//   webSocket->Send(bytes);                      // one masked binary frame
//
// Pings are answered, a close frame is echoed, and an empty pong goes out after every heartbeat
// interval without traffic. Masking keys come from OpenSSL's generator. A frame that announces
// more than MAX_FRAME_PAYLOAD_SIZE bytes closes the connection (1009) instead of being buffered.
// Everything runs on the main-loop thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class Scheduler;

class WebSocket : public AbstractTransport, public std::enable_shared_from_this<WebSocket> {
public:
  enum Opcode : std::uint8_t { CONTINUATION = 0, TEXT = 1, BINARY = 2, CLOSE = 8, PING = 9, PONG = 10 };
  enum ConnectionClosureStatusCode : std::uint16_t {
    NORMAL_CLOSURE = 1000,
    PROTOCOL_ERROR = 1002,
    UNSUPPORTED_DATA = 1003,
    MESSAGE_TOO_BIG = 1009,
  };
  // What `ReceiveSingleFrame` did.
  enum FrameResult : std::int32_t { MESSAGE_COMPLETE = 0, FRAME_HANDLED = 1, NOTHING_MORE = 2 };

  static constexpr std::uint64_t MAX_FRAME_PAYLOAD_SIZE = 16 * 1024 * 1024;

  // `masking`: true for the client role (masks what it sends, refuses masked frames).
  static std::shared_ptr<WebSocket> Create(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<ITransport> inner,
                                           Scheduler* scheduler, TimeInterval heartbeatInterval, bool masking);
  // Sends a close frame (1000) when still open.
  ~WebSocket() override;

  void SendMessage(Opcode opcode, const void* data, std::size_t length);
  // A close frame carrying `statusCode`, then the inner transport is closed.
  void SendClosingMessage(std::uint16_t statusCode);
  // Takes at most one frame from the inner transport.
  FrameResult ReceiveSingleFrame();
  // Moves the next empty pong one heartbeat interval away.
  void ScheduleHeartbeat();
  bool IsOpen() const { return open_; }

protected:
  std::size_t SendImpl(const void* data, std::size_t length) override;
  bool CloseImpl(bool force) override;

private:
  class TransportListener;

  WebSocket(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<ITransport> inner, Scheduler* scheduler,
            TimeInterval heartbeatInterval, bool masking);

  void HandleInnerData();
  void HandleInnerClosed();
  void HandleCloseFrame(const std::string& body);
  void ReportCompleteMessages();
  FrameResult CloseWith(std::uint16_t statusCode);
  // Queued bytes of a buffered inner transport go out before it is closed.
  void FlushAndCloseInner();

  std::shared_ptr<ITransport> inner_;
  bool masking_;
  bool open_ = true;
  bool unreportedMessage_ = false;
  TimeInterval heartbeatInterval_;
  SmartCallbackTask heartbeat_;
};

}  // namespace zarn
