#pragma once
// The one local stand-in for the store's web services in tests: an HTTP or HTTPS server on
// 127.0.0.1 with a free port, answering from routes that a test adds, and recording every request
// it received so that the test can assert on them. Answers can be slow (a delay before the answer,
// or a body trickled at a given rate) and can fail (any status, or a connection cut off).
//
//   test_support::TestBackend backend(test_support::TestBackend::Scheme::Https);
//   backend.route("GET", "/users/7", {.status = 200, .headers = {{"ETag", "\"v1\""}}, .body = R"({"id":7})"});
//   backend.route("POST", "/sessions", [](const test_support::RecordedRequest& request) {
//     return test_support::CannedResponse{.status = 201, .body = request.body};
//   });
//   backend.route("GET", "/busy", {{.status = 429, .headers = {{"Retry-After", "1"}}}, {.status = 200}});
//   client.get(backend.url("/users/7"));                       // trust backend.caCertificateFile()
//   ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
//   EXPECT_EQ("\"v1\"", backend.requests().at(0).header("If-None-Match").value_or(""));
//
// Service hosts reach it the way production code reaches a real host: through the endpoint
// overrides of the settings (host "127.0.0.1", the backend's port). A path without a route is
// answered 404. Routes match the method ("*" matches any) and the path without its query; a route
// path ending in "/*" matches every path below it. The latest matching route answers.
// Handlers run on the server's threads, several at a time.
//
// WebSocket endpoints (RFC 6455, server side): the upgrade is answered by a real server
// handshake, and the test scripts each connection from its own thread:
//
//   backend.webSocketRoute("/clients/1/users/2/push");
//   ... the client connects ...
//   auto peer = backend.acceptWebSocket();                    // null when none came in time
//   std::optional<test_support::WebSocketFrame> frame = peer->receive();   // unmasked payload
//   peer->send(bytes);                                        // one final binary frame
//   peer.reset();                                             // the connection ends

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test_support {

struct RecordedRequest {
  std::string method;
  // The path and query as sent, for example "/users/7?fields=name".
  std::string uri;
  std::string path;
  std::string query;
  // In the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, names compared without regard to case.
  std::optional<std::string> header(const std::string& name) const;
  // Every value of a header.
  std::vector<std::string> headerValues(const std::string& name) const;
};

struct CannedResponse {
  enum class Failure {
    None,
    // Answers the status line and headers, promises the body's length, sends half of it and
    // closes the connection.
    CutOff,
  };

  int status = 200;
  // A "Date" among them replaces the server's own.
  std::vector<std::pair<std::string, std::string>> headers = {};
  std::string body = {};
  // Waited before anything is answered.
  std::chrono::milliseconds delay{0};
  // When set, the body is sent in small pieces at about this rate.
  std::optional<std::size_t> bytesPerSecond = {};
  Failure failure = Failure::None;
};

struct WebSocketFrame {
  enum Opcode { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };
  int opcode = Binary;
  bool final = true;
  std::string payload;
};

// The server's end of one upgraded connection; destroying it ends the connection.
class WebSocketPeer {
public:
  class Connection;
  explicit WebSocketPeer(std::shared_ptr<Connection> connection);
  WebSocketPeer(const WebSocketPeer&) = delete;
  WebSocketPeer& operator=(const WebSocketPeer&) = delete;
  ~WebSocketPeer();

  // The request that was upgraded.
  const RecordedRequest& request() const;
  // The next frame, unmasked; nothing when the connection ended or no frame came in time.
  std::optional<WebSocketFrame> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // One final frame, unmasked as a server sends it.
  void send(const std::string& payload, int opcode = WebSocketFrame::Binary);
  // Exactly these bytes, for frames no well-behaved server sends. Plain HTTP backends only.
  void sendRaw(const std::string& bytes);
  // Ends the connection without a closing frame.
  void cutOff();

private:
  std::shared_ptr<Connection> connection_;
};

// Lower-case hexadecimal MD5 of `bytes`.
std::string md5Hex(const std::string& bytes);
// The gzip form in which the service's clients upload and version files, made with zlib
// directly: default level, window bits 31, memory level 9, header time 0 and system 11.
std::string serviceGzip(const std::string& plain);

// The cloud-storage service of one container, as `TestBackend::cloudStorageRoutes` serves it:
// objects named "<storage name>/<path>" with their stored bytes (gzip when uploaded so), version
// hash, times and the container's quota. Tests seed, inspect and break it; every access locks.
//
//   auto cloud = backend.cloudStorageRoutes("/v1/5678/1234");
//   cloud->put("saves/slot1.sav", "bytes");                   // stored as an upload would be
//   cloud->setQuota(100);
//   ... synchronise ...
//   cloud->object("saves/slot2.sav");                         // what arrived, if anything
class CloudStorageContainer {
public:
  struct Object {
    // As received: gzip when "Content-Encoding: gzip" came with it.
    std::string body;
    bool gzip = false;
    std::string hash;
    // Seconds since the epoch.
    std::int64_t lastModified = 0;
    // The client's "X-Object-Meta-LocalLastModified".
    std::string localLastModified;
  };

  // Stores `plain` gzip-compressed, hash the MD5 of the gzip bytes, as the service's clients upload.
  void put(const std::string& name, const std::string& plain, std::int64_t localLastModified = 1700000000,
           std::int64_t lastModified = 1700000000);
  std::optional<Object> object(const std::string& name) const;
  std::vector<std::string> names() const;
  // The stored bytes ungzipped.
  std::optional<std::string> plain(const std::string& name) const;
  void setQuota(std::uint64_t bytes);
  // Answers to everything but listings of the container and its creation get this status while set.
  void failObjects(std::optional<int> status);
  // Waited before every answer of the container.
  void setDelay(std::chrono::milliseconds delay);
  // Replaces the answers' "Date" (RFC 5322 text); empty: the server's own.
  void setDate(const std::string& date);
  bool exists() const;
  void create();
  // The container metadata headers last posted, by lower-case name.
  std::map<std::string, std::string> metadata() const;

private:
  friend class TestBackend;
  CannedResponse answer(const std::string& objectName, const RecordedRequest& request);
  CannedResponse answerContainer(const RecordedRequest& request);
  std::chrono::milliseconds delay() const;
  std::vector<std::pair<std::string, std::string>> containerHeaders() const;
  std::vector<std::pair<std::string, std::string>> dated(
      std::vector<std::pair<std::string, std::string>> headers) const;

  mutable std::mutex mutex_;
  bool exists_ = false;
  std::map<std::string, Object> objects_;
  std::optional<std::uint64_t> quota_;
  std::optional<int> failObjects_;
  std::string date_;
  std::chrono::milliseconds delay_{0};
  std::map<std::string, std::string> metadata_;
};

class TestBackend {
public:
  enum class Scheme { Http, Https };
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  explicit TestBackend(Scheme scheme = Scheme::Http);
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;
  // Cuts short the delays and trickles of answers in progress and stops the server.
  ~TestBackend();

  Scheme scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}" or "https://..." followed by the path (which starts with "/").
  std::string url(const std::string& pathAndQuery = "/") const;
  // The authority that signed the HTTPS server's certificate; clients trust only this file.
  static std::filesystem::path caCertificateFile();

  // A later route for the same method and path replaces the earlier one.
  void route(const std::string& method, const std::string& path, CannedResponse response);
  void route(const std::string& method, const std::string& path, Handler handler);
  // Answers in order, then keeps giving the last one.
  void route(const std::string& method, const std::string& path, std::vector<CannedResponse> responses);
  // A listing paged the way the store's services page: each element of `pageItems` is the JSON
  // text of one page's "items" array. The first page answers a request without "page_token",
  // page n (from 2) answers "page_token=p{n}"; every page but the last names the next in
  // "next_page_token" and each carries its own token in "page_token". Other tokens get 404.
  void routePages(const std::string& method, const std::string& path, std::vector<std::string> pageItems);
  // Serves `content` to GET as a CDN serves a file: whole (200), or the bytes of a
  // "Range: bytes=first-last" header (206 with "Content-Range"; 416 beyond the end).
  void fileRoute(const std::string& path, std::string content);
  // The answer of `fileRoute` for one request, for handlers that break some answers on purpose.
  static CannedResponse rangeResponse(const RecordedRequest& request, const std::string& content);

  // The problem-report services: typed reports posted to "/clients/{clientId}/events" are answered
  // 204 and form posts to "/problem.php" 200; the bodies and headers are recorded like every request.
  void problemReportRoutes(const std::string& clientId);

  // A cloud-storage container at `containerPath`: listing (GET, "limit" and "marker", JSON pages,
  // 404 until created), creation (PUT), metadata (POST), and objects below it (PUT, GET, HEAD,
  // DELETE; 413 beyond the quota, 422 when the "Etag" sent is not the MD5 of the body).
  std::shared_ptr<CloudStorageContainer> cloudStorageRoutes(const std::string& containerPath);

  // Requests for `path` that ask for a WebSocket upgrade become connections for `acceptWebSocket`.
  void webSocketRoute(const std::string& path);
  // The next upgraded connection, in arrival order; null when none arrived within `timeout`.
  std::unique_ptr<WebSocketPeer> acceptWebSocket(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::vector<RecordedRequest> requests() const;
  // The requests received for one path, in order.
  std::vector<RecordedRequest> requests(const std::string& path) const;
  std::size_t requestCount() const;
  // Whether at least `count` requests in all arrived within `timeout`.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();

private:
  class Server;
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
    bool webSocket = false;
  };

  CannedResponse answer(const RecordedRequest& request);
  bool isWebSocketRoute(const RecordedRequest& request) const;
  // Hands the connection to the test and waits until the test is done with it.
  void serveWebSocket(const std::shared_ptr<WebSocketPeer::Connection>& connection);
  void record(const RecordedRequest& request);
  // Waits `duration` unless the backend is being destroyed; false when it is.
  bool pause(std::chrono::milliseconds duration);

  Scheme scheme_;
  std::string host_ = "127.0.0.1";
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  std::deque<std::shared_ptr<WebSocketPeer::Connection>> webSockets_;

  std::unique_ptr<Server> server_;
};

}  // namespace tavrel::test_support
