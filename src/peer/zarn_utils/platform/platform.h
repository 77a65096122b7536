#pragma once
// What the peer library knows about the machine it runs on, and the allocation hook through
// which the libraries it carries allocate: the communication service's platform name, host
// name and allocator hooks.
//
//   std::string platform = zarn_1_92_2::Platform::GetInfo();           // "MacOSX_64bit"
//   std::string host = zarn_1_92_2::SystemInfo::GetHostname();        // "U.N.K.N.O.W.N" when unreadable
//   zarn_1_92_2::memory::SetUpZarnAllocator(&GameMalloc, &GameRealloc, &GameFree);
//
// The hooks take 32-bit sizes; a larger request gets no memory rather than a smaller block.

#include <string>

#include "communication_service/zarn_utils/memory/zarn_allocator.h"
#include "communication_service/zarn_utils/platform/platform_info.h"
#include "communication_service/zarn_utils/platform/system_info.h"

namespace zarn_1_92_2 {

namespace memory = zarn::memory;

using zarn::PlatformInfo;
using zarn::SystemInfo;

class Platform {
public:
  // The name of the platform build, as the user agent and the start-up line give it.
  static std::string GetInfo() { return PlatformInfo::GetInstance().ToString(); }
};

}  // namespace zarn_1_92_2
