#pragma once
// Facts about the machine the service runs on.
//
//   std::string host = zarn::SystemInfo::GetHostname();

#include <string>

namespace zarn {

class SystemInfo {
public:
  // The kernel's host name, or "U.N.K.N.O.W.N" when it cannot be read.
  static std::string GetHostname();
};

}  // namespace zarn
