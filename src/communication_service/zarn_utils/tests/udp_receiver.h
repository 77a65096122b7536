#pragma once
// A syslog collector for tests: a UDP socket on 127.0.0.1 with a port of its own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace zarn::testing {

class UdpReceiver {
public:
  UdpReceiver() : descriptor_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpReceiver() { close(descriptor_); }

  std::uint16_t port() const { return port_; }
  // The next datagram, or nothing when none arrives within `milliseconds`.
  std::string Receive(int milliseconds = 5000) {
    pollfd ready{descriptor_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) != 1) return {};
    char buffer[65536];
    const auto received = recv(descriptor_, buffer, sizeof buffer, 0);
    return received > 0 ? std::string(buffer, static_cast<std::size_t>(received)) : std::string();
  }

private:
  int descriptor_;
  std::uint16_t port_ = 0;
};

}  // namespace zarn::testing
