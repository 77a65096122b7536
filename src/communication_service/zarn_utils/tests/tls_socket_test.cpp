#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/test_certificate_authority.h"

namespace zarn {
namespace {

using tavrel::test_support::TestCertificateAuthority;
using testing::PumpUntil;
using testing::RecordingLoggerRoot;

// A TLS server on a loopback address with the test authority's certificate for 127.0.0.1 and
// "localhost": it echoes what it reads on each connection and counts handshakes and the close
// notifications it receives.
class TlsEchoServer {
public:
  explicit TlsEchoServer(const char* address = "127.0.0.1") {
    const auto& authority = TestCertificateAuthority::instance();
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(context_, authority.serverCertificateFile().c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_, authority.serverKeyFile().c_str(), SSL_FILETYPE_PEM);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &bound.sin_addr);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 || ::listen(listener_, 8) != 0) {
      throw std::runtime_error("TLS test server cannot listen");
    }
    port_ = testing::BoundPort(listener_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsEchoServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
  }

  std::uint16_t Port() const { return port_; }
  std::atomic<int> handshakes{0};
  std::atomic<int> closeNotifications{0};

private:
  void Serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      SSL* session = SSL_new(context_);
      SSL_set_fd(session, connection);
      if (SSL_accept(session) == 1) {
        ++handshakes;
        char buffer[4096];
        int read = 0;
        while ((read = SSL_read(session, buffer, sizeof(buffer))) > 0) SSL_write(session, buffer, read);
        if (SSL_get_error(session, read) == SSL_ERROR_ZERO_RETURN) ++closeNotifications;
      }
      SSL_free(session);
      ::close(connection);
    }
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

class TlsSocketTest : public ::testing::Test {
protected:
  std::shared_ptr<TlsSocket> Socket(const std::string& host, std::uint16_t port, bool trustTestAuthority = true) {
    auto socket = TlsSocket::Create(root, SocketAddress(host, port), io, &scheduler);
    if (trustTestAuthority) socket->SetCaFile(TestCertificateAuthority::instance().caCertificateFile().string());
    return socket;
  }
  bool Logged(const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(),
                       [&](const auto& line) { return line.message.find(text) != std::string::npos; });
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  testing::FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  std::shared_ptr<boost::asio::io_context> io = std::make_shared<boost::asio::io_context>();
};

TEST_F(TlsSocketTest, ConnectsOnceVerifiesTheServerAndClosesWithANotification) {
  TlsEchoServer server;
  {
    auto socket = Socket("localhost", server.Port());
    ASSERT_TRUE(socket->Connect());
    EXPECT_TRUE(socket->Connect());
    socket->RegisterAsDataProcessor(&manager);
    socket->Send("over tls");
    ASSERT_TRUE(PumpUntil(manager, [&] { return socket->GetDataSize() == 8; }));
    std::string echoed;
    socket->ReadData(echoed, 8);
    EXPECT_EQ(echoed, "over tls");
    EXPECT_TRUE(socket->Close());
    EXPECT_FALSE(socket->Close());
  }
  ASSERT_TRUE(PumpUntil(manager, [&] { return server.closeNotifications == 1; }));
  EXPECT_EQ(server.handshakes, 1);
}

TEST_F(TlsSocketTest, RefusesAnUntrustedOrMisnamedServer) {
  TlsEchoServer server;
  EXPECT_FALSE(Socket("127.0.0.1", server.Port(), false)->Connect());
  EXPECT_TRUE(Logged("SSL_connect failed: error="));
  TlsEchoServer otherAddress("127.0.0.2");  // the certificate names 127.0.0.1 and localhost only
  EXPECT_FALSE(Socket("127.0.0.2", otherAddress.Port())->Connect());
  EXPECT_EQ(server.handshakes + otherAddress.handshakes, 0);
  auto unconnected = Socket("127.0.0.1", server.Port());
  EXPECT_FALSE(unconnected->Close());
}

TEST_F(TlsSocketTest, HandshakeWithASilentServerEndsAtTheTimeOut) {
  testing::LoopbackPeer silent;
  auto socket = Socket("127.0.0.1", silent.Port());
  socket->SetConnectTimeout(TimeInterval(200 * 1000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(socket->Connect());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(Logged("timed out after 200 ms"));
}

class TlsConnectionRecorder : public ITcpSocketManagerListener {
public:
  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool) override {
    transports.push_back(transport);
  }
  void OnConnectionFailed(const ServiceEndpoint&) override { ++failures; }
  std::vector<std::shared_ptr<ITransport>> transports;
  int failures = 0;
};

TEST_F(TlsSocketTest, ManagerRunsTheHandshakeWithoutHoldingUpTheLoop) {
  TlsEchoServer server;
  testing::LoopbackPeer silent;
  TcpSocketManager sockets("Sockets", root, &manager, &scheduler);
  sockets.SetTlsCaFile(TestCertificateAuthority::instance().caCertificateFile().string());
  // Long enough for the real handshake to finish on a busy machine; the silent peer still fails by it.
  sockets.SetConnectTimeout(TimeInterval(2000 * 1000));
  auto recorder = std::make_shared<TlsConnectionRecorder>();
  sockets.Connect(ServiceEndpoint(true, "localhost", server.Port()), recorder);
  sockets.Connect(ServiceEndpoint(true, "127.0.0.1", silent.Port()), recorder);

  auto longestPass = std::chrono::steady_clock::duration::zero();
  ASSERT_TRUE(PumpUntil(manager, [&] {
    const auto passStart = std::chrono::steady_clock::now();
    manager.ProcessData();
    longestPass = std::max(longestPass, std::chrono::steady_clock::now() - passStart);
    return recorder->transports.size() + recorder->failures == 2;
  }));
  ASSERT_EQ(recorder->transports.size(), 1u);
  EXPECT_EQ(recorder->failures, 1);
  EXPECT_LT(longestPass, std::chrono::milliseconds(1000));  // far below the time-out, even on a busy machine
  recorder->transports[0]->Send("managed");
  ASSERT_TRUE(PumpUntil(manager, [&] { return recorder->transports[0]->GetDataSize() == 7; }));
}

}  // namespace
}  // namespace zarn
