#include "communication_service/zarn_utils/network/web_socket_manager.h"

#include <strings.h>

#include <algorithm>
#include <array>

#include "communication_service/zarn_utils/encoding/base64_encoder.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/network/web_socket.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr const char* kAcceptKeyGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::size_t kShortestAnswer = 16;
// An answer whose header block runs longer is no handshake answer.
constexpr std::size_t kLongestAnswerHeader = 64 * 1024;

std::string ExpectedAcceptKey(const std::string& key) {
  security::openssl::Sha1 sha1;
  const std::string input = key + kAcceptKeyGuid;
  security::Hash<20> digest;
  if (!sha1.Update(input.data(), input.size()) || !sha1.Finish(digest)) return {};
  return Base64Encoder::Encode(std::string(digest.bytes.begin(), digest.bytes.end()));
}

bool ParseStatusCode(const std::string& text, unsigned& status) {
  if (text.size() != 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  status = static_cast<unsigned>(std::stoul(text));
  return true;
}

// The header lines of the answer, after its status line.
std::vector<std::string> AnswerHeaderLines(const std::string& block) {
  std::vector<std::string> lines;
  std::size_t start = block.find("\r\n");
  while (start != std::string::npos) {
    start += 2;
    const std::size_t end = block.find("\r\n", start);
    lines.push_back(block.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end;
  }
  return lines;
}

std::string HeaderValue(const std::string& line, std::size_t colon) {
  return String::Trim(line.substr(colon + 1), String::WHITE_CHARS);
}

}  // namespace

struct WebSocketManager::HandshakeData {
  Url url;
  std::shared_ptr<IWebSocketManagerListener> listener;
  HttpHeaders headers;
  int redirects = 0;
  std::string expectedAccept;

  std::string Format(const std::string& key, const std::string& userAgent) const {
    const ServiceEndpoint& endpoint = url.GetEndpoint();
    std::string text = "GET " + url.GetResourceAndQuery() + " HTTP/1.1\r\n";
    text += "Host: " + endpoint.GetHost() + ":" + std::to_string(endpoint.GetPort()) + "\r\n";
    text += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    text += "Sec-WebSocket-Key: " + key + "\r\n";
    text += "Origin: http://" + endpoint.GetHost() + "\r\n";
    text += "Sec-WebSocket-Version: 13\r\n";
    text += "User-Agent: " + userAgent + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
  }
};

class WebSocketManager::TcpSocketManagerListener : public ITcpSocketManagerListener {
public:
  TcpSocketManagerListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<WebSocketManager> manager,
                           std::shared_ptr<HandshakeData> data)
      : logger_("TcpSocketConnectionManagerListener", std::move(loggerRoot)),
        manager_(std::move(manager)),
        data_(std::move(data)) {}

  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool /*accepted*/) override {
    auto manager = manager_.lock();
    if (!manager) {
      transport->Close();
      return;
    }
    logger_.Debug("TCP connection established - handshake initialized");
    manager->StartHandshake(transport, data_);
  }

  void OnConnectionFailed(const ServiceEndpoint& endpoint) override {
    logger_.Debug("TCP connection failed: endpoint=%s", endpoint.ToString().c_str());
    data_->listener->OnConnectionFailed(data_->url.GetEndpoint().GetHost(),
                                        IWebSocketManagerListener::CONNECTION_FAILED);
  }

private:
  ContextLogger logger_;
  std::weak_ptr<WebSocketManager> manager_;
  std::shared_ptr<HandshakeData> data_;
};

class WebSocketManager::WebSocketHandshakeTransportListener
    : public ITransportListener,
      public std::enable_shared_from_this<WebSocketHandshakeTransportListener> {
public:
  enum class State { Waiting, Upgraded, Redirecting, Failed };

  WebSocketHandshakeTransportListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<WebSocketManager> manager,
                                      const std::shared_ptr<ITransport>& transport, std::shared_ptr<HandshakeData> data)
      : logger_("WebSocketHandshakeTransportListener", std::move(loggerRoot)),
        manager_(std::move(manager)),
        transport_(transport),
        data_(std::move(data)) {}

  ~WebSocketHandshakeTransportListener() override { CancelTimeout(); }

  void ArmTimeout(Scheduler* scheduler, TimeInterval timeout) {
    std::weak_ptr<WebSocketHandshakeTransportListener> weakSelf = shared_from_this();
    timeout_ = std::make_shared<UnsafeCallbackTask>(timeout, false, false, [weakSelf] {
      if (auto self = weakSelf.lock()) self->OnTimeout();
    });
    scheduler->Schedule(timeout_);
  }

  bool IsClosed() const { return closed_; }
  const std::shared_ptr<HandshakeData>& GetData() const { return data_; }

  void OnDataReceived() override {
    auto transport = transport_.lock();
    if (!transport || state_ != State::Waiting || transport->GetDataSize() < kShortestAnswer) return;
    std::string answer;
    transport->PeekData(answer, transport->GetDataSize());
    const std::size_t statusAt = answer.find("HTTP/1.1 ");
    unsigned status = 0;
    if (statusAt == std::string::npos || !ParseStatusCode(answer.substr(statusAt + 9, 3), status)) {
      logger_.Error("Wrong data received during handshake");
      return Fail(*transport);
    }
    if (status != 101 && status != 302) {
      logger_.Error("Wrong response code: %u", status);
      if (status == 401) reason_ = IWebSocketManagerListener::UNAUTHORIZED;
      return Fail(*transport);
    }
    const std::size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
      if (answer.size() <= kLongestAnswerHeader) return;
      logger_.Error("Wrong data received during handshake");
      return Fail(*transport);
    }
    const std::vector<std::string> lines = AnswerHeaderLines(answer.substr(0, headerEnd));
    if (status == 101) return Upgrade(transport, lines, headerEnd + 4);
    Redirect(*transport, lines);
  }

  void OnClosed() override {
    logger_.Debug("OnClosed: redirecting=%d", state_ == State::Redirecting ? 1 : 0);
    closed_ = true;
    CancelTimeout();
    if (state_ == State::Waiting || state_ == State::Failed) {
      data_->listener->OnConnectionFailed(data_->url.GetEndpoint().GetHost(), reason_);
    }
    auto manager = manager_.lock();
    auto transport = transport_.lock();
    if (manager && transport) manager->ForgetTransport(transport.get());
  }

private:
  void Upgrade(const std::shared_ptr<ITransport>& transport, const std::vector<std::string>& lines,
               std::size_t answerSize) {
    // The accept key proves that the server read this handshake, not some earlier one.
    std::string accept;
    for (const std::string& line : lines) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && ::strcasecmp(line.substr(0, colon).c_str(), "Sec-WebSocket-Accept") == 0) {
        accept = HeaderValue(line, colon);
      }
    }
    auto manager = manager_.lock();
    if (accept.empty() || accept != data_->expectedAccept || !manager) {
      logger_.Error("Wrong accept key received during handshake");
      return Fail(*transport);
    }
    transport->PopData(answerSize);
    state_ = State::Upgraded;
    CancelTimeout();
    manager->InitializeWebSocketLater(transport, shared_from_this());
  }

  void Redirect(ITransport& transport, const std::vector<std::string>& lines) {
    std::string location;
    for (const std::string& line : lines) {
      if (line.rfind("Location:", 0) == 0) location = HeaderValue(line, std::string("Location").size());
    }
    auto manager = manager_.lock();
    if (!manager || !manager->FollowRedirect(data_, location)) return Fail(transport);
    state_ = State::Redirecting;
    transport.Close();
  }

  void OnTimeout() {
    auto transport = transport_.lock();
    if (state_ != State::Waiting || !transport) return;
    logger_.Error("No handshake answer within the time-out");
    Fail(*transport);
  }

  void Fail(ITransport& transport) {
    state_ = State::Failed;
    transport.Close();
  }

  void CancelTimeout() {
    if (timeout_) timeout_->Deactivate();
  }

  ContextLogger logger_;
  std::weak_ptr<WebSocketManager> manager_;
  std::weak_ptr<ITransport> transport_;
  std::shared_ptr<HandshakeData> data_;
  State state_ = State::Waiting;
  IWebSocketManagerListener::FailureReason reason_ = IWebSocketManagerListener::HANDSHAKE_FAILED;
  bool closed_ = false;
  std::shared_ptr<IDeferredTask> timeout_;
};

WebSocketManager::WebSocketManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                   std::shared_ptr<ITcpSocketManager> tcpSocketManager, Scheduler* scheduler,
                                   const ApplicationInfo& applicationInfo, TimeInterval heartbeatInterval)
    : logger_("WebSocketManager(" + name + ")", loggerRoot),
      loggerRoot_(std::move(loggerRoot)),
      tcpSocketManager_(std::move(tcpSocketManager)),
      scheduler_(scheduler),
      userAgent_(applicationInfo),
      heartbeatInterval_(heartbeatInterval) {}

WebSocketManager::~WebSocketManager() = default;

void WebSocketManager::Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
                               const HttpHeaders& headers) {
  Connect(url, std::move(listener), headers, 0);
}

void WebSocketManager::Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
                               const HttpHeaders& headers, int redirects) {
  const bool sendable = std::all_of(headers.begin(), headers.end(), [](const auto& header) {
    return HttpMessage::IsSendableHeader(header.first, header.second);
  });
  if (!sendable) {
    logger_.Error("Refused to connect: an extra header cannot be sent as written");
    ReportFailureLater(listener, url.GetEndpoint().GetHost(), IWebSocketManagerListener::HANDSHAKE_FAILED);
    return;
  }
  auto data = std::make_shared<HandshakeData>();
  data->url = url;
  data->listener = std::move(listener);
  data->headers = headers;
  data->redirects = redirects;
  tcpSocketManager_->Connect(url.GetEndpoint(),
                             std::make_shared<TcpSocketManagerListener>(loggerRoot_, weak_from_this(), data));
}

void WebSocketManager::StartHandshake(const std::shared_ptr<ITransport>& transport,
                                      const std::shared_ptr<HandshakeData>& data) {
  const auto keyBytes = RandomByteGenerator<std::array<char, 16>>()();
  const std::string key = Base64Encoder::Encode(std::string(keyBytes.begin(), keyBytes.end()));
  data->expectedAccept = ExpectedAcceptKey(key);
  auto listener = std::make_shared<WebSocketHandshakeTransportListener>(loggerRoot_, weak_from_this(), transport, data);
  transport->SetListener(listener);
  handshaking_.insert(transport);
  transport->Send(data->Format(key, userAgent_.ToString()));
  listener->ArmTimeout(scheduler_, handshakeTimeout_);
}

bool WebSocketManager::FollowRedirect(const std::shared_ptr<HandshakeData>& data, const std::string& location) {
  Url target;
  const Url& source = data->url;
  const bool usable =
      Url::Parse(location, target) && target.GetProtocol() == Url::Protocol::WEB_SOCKET &&
      ::strcasecmp(target.GetEndpoint().GetHost().c_str(), source.GetEndpoint().GetHost().c_str()) == 0 &&
      (target.GetEndpoint().IsSecure() || !source.GetEndpoint().IsSecure()) && data->redirects < MAX_REDIRECTS;
  if (!usable) {
    logger_.Error("Refused to follow a redirect: location=%s, redirects=%d", location.c_str(), data->redirects);
    return false;
  }
  logger_.Info("Following a redirect: location=%s", location.c_str());
  auto self = shared_from_this();
  scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(TimeInterval(0), false, true, [self, target, data] {
    self->Connect(target, data->listener, data->headers, data->redirects + 1);
  }));
  return true;
}

void WebSocketManager::InitializeWebSocketLater(const std::shared_ptr<ITransport>& transport,
                                                const std::shared_ptr<WebSocketHandshakeTransportListener>& handshake) {
  auto self = shared_from_this();
  scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(
      TimeInterval(0), false, true, [self, transport, handshake] { self->InitializeWebSocket(transport, handshake); }));
  ForgetTransport(transport.get());
}

void WebSocketManager::InitializeWebSocket(const std::shared_ptr<ITransport>& transport,
                                           const std::shared_ptr<WebSocketHandshakeTransportListener>& handshake) {
  const std::shared_ptr<HandshakeData>& data = handshake->GetData();
  if (handshake->IsClosed()) {
    data->listener->OnConnectionFailed(data->url.GetEndpoint().GetHost(), IWebSocketManagerListener::HANDSHAKE_FAILED);
    return;
  }
  auto webSocket = WebSocket::Create(loggerRoot_, transport, scheduler_, heartbeatInterval_, true);
  data->listener->OnConnectionEstablished(std::move(webSocket));
}

void WebSocketManager::ForgetTransport(const ITransport* transport) {
  std::erase_if(handshaking_, [transport](const auto& entry) { return entry.get() == transport; });
}

void WebSocketManager::ReportFailureLater(const std::shared_ptr<IWebSocketManagerListener>& listener,
                                          const std::string& address, IWebSocketManagerListener::FailureReason reason) {
  scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(
      TimeInterval(0), false, true, [listener, address, reason] { listener->OnConnectionFailed(address, reason); }));
}

}  // namespace zarn
