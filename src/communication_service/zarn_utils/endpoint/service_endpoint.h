#pragma once
// The address of a backend or local service: host, port and whether the connection uses TLS.
// Endpoints key ordered maps (plain before secure, then host, then port).
//
//   zarn::ServiceEndpoint gameplay(true, "gameplay.example", 443);
//   gameplay.ToString();   // "gameplay.example:443" (the secure flag is not shown)

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zarn {

class SocketAddress;

class ServiceEndpoint {
public:
  // Plain, no host, port 0.
  ServiceEndpoint() : ServiceEndpoint(false, std::string(), 0) {}
  ServiceEndpoint(bool secure, const SocketAddress& address);
  ServiceEndpoint(bool secure, std::string host, std::uint16_t port);

  bool IsSecure() const { return secure_; }
  const std::string& GetHost() const { return host_; }
  std::uint16_t GetPort() const { return port_; }
  // "host:port".
  std::string ToString() const;

  bool operator<(const ServiceEndpoint& other) const;
  bool operator==(const ServiceEndpoint& other) const;

private:
  bool secure_;
  std::string host_;
  std::uint16_t port_;
};

// "host:port, ssl=0|1", for test and diagnostic output.
void PrintTo(const ServiceEndpoint& endpoint, std::ostream* stream);

}  // namespace zarn
