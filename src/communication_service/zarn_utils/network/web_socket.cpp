#include "communication_service/zarn_utils/network/web_socket.h"

#include <array>

#include "communication_service/zarn_utils/random.h"

namespace zarn {

namespace {

constexpr std::uint8_t kFinalFrameBit = 0x80;
constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::size_t kLongestFrameHeader = 14;

std::uint64_t ReadBigEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t index = 0; index < count; ++index) value = (value << 8) | bytes[index];
  return value;
}

void AppendBigEndian(std::string& frame, std::uint64_t value, std::size_t count) {
  for (std::size_t index = count; index > 0; --index) frame += static_cast<char>((value >> (8 * (index - 1))) & 0xFF);
}

void ApplyMask(std::string& payload, const std::array<std::uint8_t, 4>& key) {
  for (std::size_t index = 0; index < payload.size(); ++index) {
    payload[index] = static_cast<char>(static_cast<std::uint8_t>(payload[index]) ^ key[index % 4]);
  }
}

}  // namespace

// Installed on the inner transport; refers to its WebSocket without owning it.
class WebSocket::TransportListener : public ITransportListener {
public:
  explicit TransportListener(const std::shared_ptr<WebSocket>& webSocket) : webSocket_(webSocket) {}

  void OnDataReceived() override {
    if (auto webSocket = webSocket_.lock()) webSocket->HandleInnerData();
  }
  void OnClosed() override {
    if (auto webSocket = webSocket_.lock()) webSocket->HandleInnerClosed();
  }

private:
  std::weak_ptr<WebSocket> webSocket_;
};

std::shared_ptr<WebSocket> WebSocket::Create(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<ITransport> inner,
                                             Scheduler* scheduler, TimeInterval heartbeatInterval, bool masking) {
  std::shared_ptr<WebSocket> webSocket(
      new WebSocket(std::move(loggerRoot), std::move(inner), scheduler, heartbeatInterval, masking));
  webSocket->inner_->SetListener(std::make_shared<TransportListener>(webSocket));
  // A frame that came right behind the handshake answer.
  webSocket->ReceiveSingleFrame();
  webSocket->ScheduleHeartbeat();
  return webSocket;
}

WebSocket::WebSocket(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<ITransport> inner, Scheduler* scheduler,
                     TimeInterval heartbeatInterval, bool masking)
    : AbstractTransport("WebSocket", std::move(loggerRoot)),
      inner_(std::move(inner)),
      masking_(masking),
      heartbeatInterval_(heartbeatInterval),
      heartbeat_(scheduler, [this] { SendMessage(PONG, nullptr, 0); }) {}

WebSocket::~WebSocket() {
  heartbeat_.Deactivate();
  if (open_) {
    logger_.Debug("Closing: statusCode=%u", static_cast<unsigned>(NORMAL_CLOSURE));
    SendClosingMessage(NORMAL_CLOSURE);
  }
}

std::size_t WebSocket::SendImpl(const void* data, std::size_t length) {
  if (!open_) return 0;
  SendMessage(BINARY, data, length);
  return length;
}

bool WebSocket::CloseImpl(bool /*force*/) {
  if (!open_) return false;
  logger_.Debug("Closing: statusCode=%u", static_cast<unsigned>(NORMAL_CLOSURE));
  SendClosingMessage(NORMAL_CLOSURE);
  return true;
}

void WebSocket::SendMessage(Opcode opcode, const void* data, std::size_t length) {
  if (!open_) return;
  logger_.Debug("Sending a message: opcode=%u, payloadLength=%llu", static_cast<unsigned>(opcode),
                static_cast<unsigned long long>(length));
  std::string frame;
  frame.reserve(length + kLongestFrameHeader);
  frame += static_cast<char>(kFinalFrameBit | opcode);
  const std::uint8_t maskBit = masking_ ? kMaskBit : 0;
  if (length < 126) {
    frame += static_cast<char>(maskBit | length);
  } else if (length <= 0xFFFF) {
    frame += static_cast<char>(maskBit | 126);
    AppendBigEndian(frame, length, 2);
  } else {
    frame += static_cast<char>(maskBit | 127);
    AppendBigEndian(frame, length, 8);
  }
  std::string payload(static_cast<const char*>(data), length);
  if (masking_) {
    // A key that could be predicted would let a page steer the bytes on the wire.
    const auto keyValue = RandomByteGenerator<std::uint32_t>()();
    std::array<std::uint8_t, 4> key{};
    for (std::size_t index = 0; index < key.size(); ++index) key[index] = (keyValue >> (8 * index)) & 0xFF;
    frame.append(reinterpret_cast<const char*>(key.data()), key.size());
    ApplyMask(payload, key);
  }
  frame += payload;
  inner_->Send(frame);
  if (opcode != CLOSE) ScheduleHeartbeat();
}

void WebSocket::SendClosingMessage(std::uint16_t statusCode) {
  logger_.Debug("Closing: statusCode=%u", static_cast<unsigned>(statusCode));
  const std::uint8_t body[2] = {static_cast<std::uint8_t>(statusCode >> 8), static_cast<std::uint8_t>(statusCode)};
  SendMessage(CLOSE, body, sizeof body);
  heartbeat_.Deactivate();
  open_ = false;
  FlushAndCloseInner();
}

void WebSocket::FlushAndCloseInner() {
  if (auto* buffered = dynamic_cast<AbstractBufferedTransport*>(inner_.get())) buffered->SendOnce();
  inner_->Close();
}

void WebSocket::ScheduleHeartbeat() {
  if (open_) heartbeat_.Schedule(heartbeatInterval_);
}

WebSocket::FrameResult WebSocket::CloseWith(std::uint16_t statusCode) {
  SendClosingMessage(statusCode);
  return NOTHING_MORE;
}

WebSocket::FrameResult WebSocket::ReceiveSingleFrame() {
  if (!open_) return NOTHING_MORE;
  const std::size_t buffered = inner_->GetDataSize();
  if (buffered < 2) return NOTHING_MORE;
  std::uint8_t header[kLongestFrameHeader] = {};
  const std::size_t visible = inner_->PeekData(header, sizeof header);
  const std::uint8_t lengthCode = header[1] & 0x7F;
  std::size_t headerSize = 2;
  std::uint64_t length = lengthCode;
  if (lengthCode == 127) {
    if (visible < 10) return NOTHING_MORE;
    length = ReadBigEndian(header + 2, 8);
    headerSize = 10;
  } else if (lengthCode == 126) {
    if (visible < 4) return NOTHING_MORE;
    length = ReadBigEndian(header + 2, 2);
    headerSize = 4;
  }
  const bool masked = (header[1] & kMaskBit) != 0;
  const std::size_t keyOffset = headerSize;
  if (masked) headerSize += 4;
  if (visible < headerSize) return NOTHING_MORE;
  if (masked == masking_) return CloseWith(PROTOCOL_ERROR);
  if (length > MAX_FRAME_PAYLOAD_SIZE) {
    // RFC 6455 forbids the top bit; anything else this large would be buffered without bound.
    const bool forbidden = (length >> 63) != 0;
    logger_.Error("Refused a frame: payloadLength=%llu", static_cast<unsigned long long>(length));
    return CloseWith(forbidden ? PROTOCOL_ERROR : MESSAGE_TOO_BIG);
  }
  if (buffered - headerSize < length) return NOTHING_MORE;

  std::array<std::uint8_t, 4> key{};
  for (std::size_t index = 0; index < key.size(); ++index) key[index] = header[keyOffset + index];
  inner_->PopData(headerSize);
  std::string payload;
  inner_->ReadData(payload, static_cast<std::size_t>(length));
  if (masked) ApplyMask(payload, key);

  const std::uint8_t opcode = header[0] & 0x0F;
  switch (opcode) {
    case CONTINUATION:
    case TEXT:
    case BINARY:
      logger_.Debug("Received a frame: opcode=%u, payloadLength=%llu", static_cast<unsigned>(opcode),
                    static_cast<unsigned long long>(length));
      incoming_.Append(payload.data(), payload.size());
      ScheduleHeartbeat();
      return (header[0] & kFinalFrameBit) != 0 ? MESSAGE_COMPLETE : FRAME_HANDLED;
    case CLOSE:
      HandleCloseFrame(payload);
      return NOTHING_MORE;
    case PING:
      SendMessage(PONG, payload.data(), payload.size());
      return FRAME_HANDLED;
    case PONG:
      ScheduleHeartbeat();
      return FRAME_HANDLED;
    default:
      return CloseWith(UNSUPPORTED_DATA);
  }
}

// The peer's status code is echoed, also when a reason text follows it; a close without a
// status is answered with a normal closure.
void WebSocket::HandleCloseFrame(const std::string& body) {
  ReportCompleteMessages();
  if (body.empty()) {
    SendClosingMessage(NORMAL_CLOSURE);
  } else if (body.size() == 1) {
    SendClosingMessage(PROTOCOL_ERROR);
  } else {
    SendClosingMessage(
        static_cast<std::uint16_t>(ReadBigEndian(reinterpret_cast<const std::uint8_t*>(body.data()), 2)));
  }
}

void WebSocket::HandleInnerData() {
  for (FrameResult result = ReceiveSingleFrame(); result != NOTHING_MORE; result = ReceiveSingleFrame()) {
    if (result == MESSAGE_COMPLETE) unreportedMessage_ = true;
  }
  ReportCompleteMessages();
}

// Once per batch of frames, and before a close that ends the batch.
void WebSocket::ReportCompleteMessages() {
  if (!unreportedMessage_) return;
  unreportedMessage_ = false;
  if (listener_) listener_->OnDataReceived();
}

void WebSocket::HandleInnerClosed() {
  open_ = false;
  heartbeat_.Deactivate();
  if (listener_) listener_->OnClosed();
}

}  // namespace zarn
