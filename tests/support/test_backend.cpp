#include "tests/support/test_backend.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string_view>
#include <thread>

#include <Poco/Buffer.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>
#include <sys/socket.h>

#include "tests/support/test_certificate_authority.h"

namespace tavrel::test_support {
namespace {

bool sameName(const std::string& first, const std::string& second) { return Poco::icompare(first, second) == 0; }

RecordedRequest readRequest(Poco::Net::HTTPServerRequest& request) {
  RecordedRequest recorded;
  recorded.method = request.getMethod();
  recorded.uri = request.getURI();
  const Poco::URI uri(request.getURI());
  recorded.path = uri.getPath();
  recorded.query = uri.getRawQuery();
  for (const auto& [name, value] : request) recorded.headers.emplace_back(name, value);
  std::ostringstream body;
  Poco::StreamCopier::copyStream(request.stream(), body);
  recorded.body = body.str();
  return recorded;
}

}  // namespace

class WebSocketPeer::Connection {
public:
  // Throws Poco::Net::WebSocketException when the request is no proper upgrade request.
  Connection(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response, RecordedRequest recorded,
             bool plain)
      : socket(request, response), recorded(std::move(recorded)), plain(plain) {}

  Poco::Net::WebSocket socket;
  RecordedRequest recorded;
  bool plain;
  std::atomic<bool> finished{false};
};

WebSocketPeer::WebSocketPeer(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

WebSocketPeer::~WebSocketPeer() { connection_->finished = true; }

const RecordedRequest& WebSocketPeer::request() const { return connection_->recorded; }

std::optional<WebSocketFrame> WebSocketPeer::receive(std::chrono::milliseconds timeout) {
  try {
    connection_->socket.setReceiveTimeout(
        Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(timeout.count()) * 1000));
    Poco::Buffer<char> buffer(0);
    int flags = 0;
    const int received = connection_->socket.receiveFrame(buffer, flags);
    if (received == 0 && flags == 0) return std::nullopt;
    const std::size_t start = buffer.size() - static_cast<std::size_t>(received);
    return WebSocketFrame{.opcode = flags & Poco::Net::WebSocket::FRAME_OP_BITMASK,
                          .final = (flags & Poco::Net::WebSocket::FRAME_FLAG_FIN) != 0,
                          .payload = std::string(buffer.begin() + start, static_cast<std::size_t>(received))};
  } catch (const Poco::Exception&) {
    return std::nullopt;
  }
}

void WebSocketPeer::send(const std::string& payload, int opcode) {
  connection_->socket.sendFrame(payload.data(), static_cast<int>(payload.size()),
                                Poco::Net::WebSocket::FRAME_FLAG_FIN | opcode);
}

void WebSocketPeer::sendRaw(const std::string& bytes) {
  if (!connection_->plain) throw std::logic_error("raw WebSocket bytes need a plain HTTP backend");
  const int descriptor = connection_->socket.impl()->sockfd();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t result = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result <= 0) return;
    sent += static_cast<std::size_t>(result);
  }
}

void WebSocketPeer::cutOff() {
  try {
    connection_->socket.close();
  } catch (const Poco::Exception&) {
    // Already gone.
  }
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [headerName, value] : headers) {
    if (sameName(headerName, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [headerName, value] : headers) {
    if (sameName(headerName, name)) values.push_back(value);
  }
  return values;
}

class TestBackend::Server {
public:
  Server(TestBackend& backend, Scheme scheme) : pool_(2, 64) {
    auto params = Poco::AutoPtr<Poco::Net::HTTPServerParams>(new Poco::Net::HTTPServerParams);
    params->setMaxThreads(64);
    params->setMaxQueued(256);
    params->setKeepAlive(true);
    params->setKeepAliveTimeout(Poco::Timespan(2, 0));
    const Poco::Net::SocketAddress address("127.0.0.1", 0);
    Poco::Net::ServerSocket socket;
    if (scheme == Scheme::Https) {
      const auto& authority = TestCertificateAuthority::instance();
      Poco::Net::Context::Params contextParams;
      contextParams.privateKeyFile = authority.serverKeyFile().string();
      contextParams.certificateFile = authority.serverCertificateFile().string();
      contextParams.verificationMode = Poco::Net::Context::VERIFY_NONE;
      Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, contextParams);
      socket = Poco::Net::SecureServerSocket(address, 64, context);
    } else {
      socket = Poco::Net::ServerSocket(address, 64);
    }
    port_ = socket.address().port();
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(backend), pool_, socket, params);
    server_->start();
  }

  ~Server() { server_->stopAll(true); }

  std::uint16_t port() const { return port_; }

private:
  class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit Handler(TestBackend& backend) : backend_(backend) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
      const RecordedRequest recorded = readRequest(request);
      backend_.record(recorded);
      if (backend_.isWebSocketRoute(recorded)) return upgrade(request, response, recorded);
      const CannedResponse canned = backend_.answer(recorded);
      if (!backend_.pause(canned.delay)) return cutOff(request);

      response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(canned.status));
      response.setReason(Poco::Net::HTTPResponse::getReasonForStatus(response.getStatus()));
      // A canned "Date" replaces the server's own; a canned "Content-Length" on a HEAD request
      // replaces the body's length, and an empty one leaves the field out.
      std::optional<std::string> headLength;
      for (const auto& [name, value] : canned.headers) {
        if (recorded.method == "HEAD" && Poco::icompare(name, "Content-Length") == 0) {
          headLength = value;
        } else if (Poco::icompare(name, "Date") == 0) {
          response.set(name, value);
        } else {
          response.add(name, value);
        }
      }
      if (!headLength) {
        response.setContentLength(static_cast<std::streamsize>(canned.body.size()));
      } else if (!headLength->empty()) {
        response.set("Content-Length", *headLength);
      }
      std::ostream& out = response.send();
      if (recorded.method == "HEAD") return;

      if (canned.failure == CannedResponse::Failure::CutOff) {
        out.write(canned.body.data(), static_cast<std::streamsize>(canned.body.size() / 2));
        out.flush();
        return cutOff(request);
      }
      if (!canned.bytesPerSecond) {
        out.write(canned.body.data(), static_cast<std::streamsize>(canned.body.size()));
        return;
      }
      trickle(request, out, canned.body, *canned.bytesPerSecond);
    }

  private:
    void upgrade(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                 const RecordedRequest& recorded) {
      std::shared_ptr<WebSocketPeer::Connection> connection;
      try {
        connection =
            std::make_shared<WebSocketPeer::Connection>(request, response, recorded, backend_.scheme() == Scheme::Http);
      } catch (const Poco::Net::WebSocketException&) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        response.setContentLength(0);
        response.send();
        return;
      }
      backend_.serveWebSocket(connection);
    }

    // Twenty pieces a second at the given rate.
    void trickle(Poco::Net::HTTPServerRequest& request, std::ostream& out, const std::string& body,
                 std::size_t bytesPerSecond) {
      const std::size_t piece = std::max<std::size_t>(1, bytesPerSecond / 20);
      for (std::size_t sent = 0; sent < body.size(); sent += piece) {
        out.write(body.data() + sent, static_cast<std::streamsize>(std::min(piece, body.size() - sent)));
        out.flush();
        if (!out || !backend_.pause(std::chrono::milliseconds(50))) return cutOff(request);
      }
    }

    static void cutOff(Poco::Net::HTTPServerRequest& request) {
      auto& socket = static_cast<Poco::Net::HTTPServerRequestImpl&>(request).socket();
      try {
        socket.shutdown();
      } catch (const Poco::Exception&) {
        // Already gone.
      }
    }

    TestBackend& backend_;
  };

  class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Factory(TestBackend& backend) : backend_(backend) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
      return new Handler(backend_);
    }

  private:
    TestBackend& backend_;
  };

  Poco::ThreadPool pool_;
  std::uint16_t port_ = 0;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
};

TestBackend::TestBackend(Scheme scheme) : scheme_(scheme), server_(std::make_unique<Server>(*this, scheme)) {
  port_ = server_->port();
}

TestBackend::~TestBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.reset();
}

std::string TestBackend::url(const std::string& pathAndQuery) const {
  return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://" + host_ + ":" + std::to_string(port_) +
         pathAndQuery;
}

std::filesystem::path TestBackend::caCertificateFile() {
  return TestCertificateAuthority::instance().caCertificateFile();
}

void TestBackend::route(const std::string& method, const std::string& path, CannedResponse response) {
  route(method, path, [response = std::move(response)](const RecordedRequest&) { return response; });
}

void TestBackend::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  std::erase_if(routes_, [&](const Route& route) { return route.method == method && route.path == path; });
  routes_.push_back({method, path, std::move(handler)});
}

void TestBackend::fileRoute(const std::string& path, std::string content) {
  route("GET", path,
        [content = std::make_shared<const std::string>(std::move(content))](const RecordedRequest& request) {
          return rangeResponse(request, *content);
        });
}

CannedResponse TestBackend::rangeResponse(const RecordedRequest& request, const std::string& content) {
  const auto range = request.header("Range");
  if (!range) return {.status = 200, .body = content};
  std::size_t first = 0;
  std::size_t last = 0;
  char dash = 0;
  std::istringstream text(range->substr(range->find('=') + 1));
  if (range->rfind("bytes=", 0) != 0 || !(text >> first >> dash >> last) || dash != '-' || last < first ||
      first >= content.size()) {
    return {.status = 416, .headers = {{"Content-Range", "bytes */" + std::to_string(content.size())}}};
  }
  last = std::min(last, content.size() - 1);
  return {.status = 206,
          .headers = {{"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                            std::to_string(content.size())}},
          .body = content.substr(first, last - first + 1)};
}

void TestBackend::route(const std::string& method, const std::string& path, std::vector<CannedResponse> responses) {
  if (responses.empty()) responses.emplace_back();
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  route(method, path, [responses = std::move(responses), next](const RecordedRequest&) {
    const std::size_t index = next->fetch_add(1);
    return responses[std::min(index, responses.size() - 1)];
  });
}

void TestBackend::routePages(const std::string& method, const std::string& path, std::vector<std::string> pageItems) {
  route(method, path, [pageItems = std::move(pageItems)](const RecordedRequest& request) {
    std::string token;
    const auto start = request.query.find("page_token=");
    if (start != std::string::npos && (start == 0 || request.query[start - 1] == '&')) {
      const auto valueStart = start + std::string("page_token=").size();
      token = request.query.substr(valueStart, request.query.find('&', valueStart) - valueStart);
    }
    std::size_t index = 0;
    if (!token.empty()) {
      index = pageItems.size();
      for (std::size_t page = 1; page < pageItems.size(); ++page)
        if (token == "p" + std::to_string(page + 1)) index = page;
    }
    if (index >= pageItems.size()) return CannedResponse{.status = 404};
    std::string body = "{\"items\":" + pageItems[index];
    if (index > 0) body += ",\"page_token\":\"" + token + "\"";
    if (index + 1 < pageItems.size()) body += ",\"next_page_token\":\"p" + std::to_string(index + 2) + "\"";
    return CannedResponse{.body = body + "}"};
  });
}

void TestBackend::problemReportRoutes(const std::string& clientId) {
  route("POST", "/clients/" + clientId + "/events", CannedResponse{.status = 204});
  route("POST", "/problem.php", CannedResponse{.status = 200});
}

void TestBackend::webSocketRoute(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::erase_if(routes_, [&](const Route& route) { return route.method == "GET" && route.path == path; });
  routes_.push_back({"GET", path, nullptr, true});
}

bool TestBackend::isWebSocketRoute(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  const auto route = std::find_if(routes_.rbegin(), routes_.rend(), [&request](const Route& candidate) {
    return (candidate.method == "*" || candidate.method == request.method) && candidate.path == request.path;
  });
  return route != routes_.rend() && route->webSocket;
}

void TestBackend::serveWebSocket(const std::shared_ptr<WebSocketPeer::Connection>& connection) {
  std::unique_lock lock(mutex_);
  webSockets_.push_back(connection);
  changed_.notify_all();
  while (!connection->finished && !stopping_) changed_.wait_for(lock, std::chrono::milliseconds(20));
}

std::unique_ptr<WebSocketPeer> TestBackend::acceptWebSocket(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return !webSockets_.empty(); })) return nullptr;
  auto connection = std::move(webSockets_.front());
  webSockets_.pop_front();
  return std::make_unique<WebSocketPeer>(std::move(connection));
}

std::vector<RecordedRequest> TestBackend::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestBackend::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(matching),
               [&path](const RecordedRequest& request) { return request.path == path; });
  return matching;
}

std::size_t TestBackend::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool TestBackend::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void TestBackend::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

CannedResponse TestBackend::answer(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    const auto route = std::find_if(routes_.rbegin(), routes_.rend(), [&request](const Route& candidate) {
      const bool pathMatches =
          candidate.path == request.path ||
          (candidate.path.ends_with("/*") &&
           request.path.starts_with(std::string_view(candidate.path).substr(0, candidate.path.size() - 1)));
      return (candidate.method == "*" || candidate.method == request.method) && pathMatches;
    });
    if (route == routes_.rend()) return CannedResponse{.status = 404, .body = "No route for " + request.path};
    handler = route->handler;
  }
  return handler(request);
}

void TestBackend::record(const RecordedRequest& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();
}

bool TestBackend::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  if (duration.count() > 0) changed_.wait_for(lock, duration, [this] { return stopping_; });
  return !stopping_;
}

}  // namespace tavrel::test_support
