#include "communication_service/zarn_utils/endpoint/service_endpoint.h"

#include <ostream>
#include <tuple>

#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

ServiceEndpoint::ServiceEndpoint(bool secure, const SocketAddress& address)
    : secure_(secure), host_(address.GetHost()), port_(address.GetPort()) {}

ServiceEndpoint::ServiceEndpoint(bool secure, std::string host, std::uint16_t port)
    : secure_(secure), host_(std::move(host)), port_(port) {}

std::string ServiceEndpoint::ToString() const { return String::Format("%s:%u", host_.c_str(), unsigned{port_}); }

bool ServiceEndpoint::operator<(const ServiceEndpoint& other) const {
  return std::tie(secure_, host_, port_) < std::tie(other.secure_, other.host_, other.port_);
}

bool ServiceEndpoint::operator==(const ServiceEndpoint& other) const {
  return std::tie(secure_, host_, port_) == std::tie(other.secure_, other.host_, other.port_);
}

void PrintTo(const ServiceEndpoint& endpoint, std::ostream* stream) {
  *stream << endpoint.ToString() << ", ssl=" << (endpoint.IsSecure() ? 1 : 0);
}

}  // namespace zarn
