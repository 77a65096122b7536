#pragma once
// A network endpoint as given: a host name or numeric address and a port. Nothing is resolved
// when it is built; connections resolve it when they connect.
//
//   zarn::SocketAddress address("127.0.0.1", 9977);
//   address.ToString();   // "127.0.0.1:9977"

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/printable.h"

namespace zarn {

class SocketAddress : public IPrintable {
public:
  SocketAddress() = default;
  SocketAddress(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

  const std::string& GetHost() const { return host_; }
  std::uint16_t GetPort() const { return port_; }
  // "host:port".
  std::string ToString() const override;
  bool operator==(const SocketAddress& other) const { return host_ == other.host_ && port_ == other.port_; }
  // By host bytes, then port, so that addresses can key ordered maps.
  bool operator<(const SocketAddress& other) const {
    return host_ != other.host_ ? host_ < other.host_ : port_ < other.port_;
  }

private:
  std::string host_;
  std::uint16_t port_ = 0;
};

}  // namespace zarn
