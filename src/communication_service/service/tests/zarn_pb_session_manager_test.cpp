// The session server's guards: only loopback endpoints are listened on, and a connection's peer
// socket is found with its owner in the kernel's TCP table.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "communication_service/service/zarn_pb_session_manager.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

TEST(SessionServerGuards, OnlyLoopbackEndpointsAreListenedOn) {
  zarn::ContextLogger logger("ZarnPbSessionManager", std::make_shared<zarn::FakeLoggerRoot>());
  struct Case {
    zarn::ServiceEndpoint configured;
    std::string host;
  };
  for (const Case& c :
       {Case{{false, "127.0.0.1", 9977}, "127.0.0.1"}, Case{{false, "127.0.0.2", 9977}, "127.0.0.2"},
        Case{{false, "localhost", 9977}, "127.0.0.1"}, Case{{false, "0.0.0.0", 9977}, "127.0.0.1"},
        Case{{false, "192.168.1.4", 9977}, "127.0.0.1"}, Case{{false, "::", 9977}, "127.0.0.1"},
        Case{{false, "service.example", 9977}, "127.0.0.1"}, Case{{true, "127.0.0.1", 9977}, "127.0.0.1"}}) {
    const auto endpoint = internals::LoopbackSessionEndpoint(c.configured, logger);
    EXPECT_EQ(c.host, endpoint.GetHost()) << c.configured.GetHost();
    EXPECT_EQ(9977, endpoint.GetPort());
    EXPECT_FALSE(endpoint.IsSecure());
  }
}

TEST(SessionServerGuards, ThePeerOfALoopbackConnectionBelongsToThisUser) {
  const std::uint16_t port = test_support::freeTcpPort();
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 1));
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  const auto owner = internals::GetTcpPeerOwner(accepted);
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(::getuid(), *owner);
  // Not a connected TCP socket: no owner, so the connection would be refused.
  EXPECT_FALSE(internals::GetTcpPeerOwner(listener).has_value());
  ::close(accepted);
  ::close(client);
  ::close(listener);
}

}  // namespace
}  // namespace tavrel::communication_service
