#include "communication_service/zarn_utils/platform/platform_info.h"

namespace zarn {

// The backend knows the service by the name of the platform it was made for.
const PlatformInfo PlatformInfo::instance("MacOSX_64bit");

}  // namespace zarn
