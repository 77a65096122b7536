#include "communication_service/zarn_utils/platform/system_info.h"

#include <unistd.h>

namespace zarn {

std::string SystemInfo::GetHostname() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "U.N.K.N.O.W.N";
  return name;
}

}  // namespace zarn
