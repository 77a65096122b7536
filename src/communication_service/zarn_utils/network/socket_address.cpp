#include "communication_service/zarn_utils/network/socket_address.h"

#include "communication_service/zarn_utils/string.h"

namespace zarn {

std::string SocketAddress::ToString() const { return String::Format("%s:%u", host_.c_str(), unsigned{port_}); }

}  // namespace zarn
