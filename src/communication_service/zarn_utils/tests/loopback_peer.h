#pragma once
// The far end of a loopback TCP connection for the network tests: a listening socket on
// 127.0.0.1 with a free port, whose accepted connection the test reads and writes blocking,
// each call bounded by a short time-out. And `PumpUntil`, which drives a main loop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "communication_service/zarn_utils/data_processor/data_processor.h"

namespace zarn::testing {

// Passes of the main loop until `done` holds or `timeout` has passed; true when it holds.
inline bool PumpUntil(IDataProcessorManager& manager, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    manager.ProcessData();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

inline std::uint16_t BoundPort(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

class LoopbackPeer {
public:
  // `backlog` 0 with no accept makes further connection attempts hang, for time-out tests.
  explicit LoopbackPeer(int backlog = 8) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, backlog) != 0) {
      throw std::runtime_error("loopback peer cannot listen");
    }
    port_ = BoundPort(listener_);
  }
  ~LoopbackPeer() {
    CloseConnection();
    ::close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  int Listener() const { return listener_; }

  bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    pollfd wait{listener_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1) return false;
    connection_ = ::accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
  }
  // Connects to a listening port of the code under test.
  bool ConnectTo(std::uint16_t port) {
    connection_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(connection_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  int Connection() const { return connection_; }

  void Write(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t result = ::send(connection_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (result <= 0) throw std::runtime_error("loopback peer cannot write");
      written += static_cast<std::size_t>(result);
    }
  }
  // Exactly `count` bytes, or fewer when the connection ends or the time-out passes.
  std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{connection_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) != 1) break;
      char buffer[65536];
      const ssize_t result = ::recv(connection_, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
      if (result <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(result));
    }
    return bytes;
  }
  // True when the code under test closed its end (end of stream within the time-out).
  bool SeesClose(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    pollfd wait{connection_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1) return false;
    char byte = 0;
    return ::recv(connection_, &byte, 1, MSG_PEEK) == 0;
  }
  void CloseConnection() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

private:
  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
inline std::uint16_t UnusedLoopbackPort() {
  LoopbackPeer probe;
  return probe.Port();
}

}  // namespace zarn::testing
