#include "communication_service/tavrel_common/overlay_pipe_name_provider.h"

#include "service_library/application_environment.h"

namespace tavrel::common {

std::string OverlayPipeNameProvider::GetOverlayPipeName(std::uint32_t gamePid) {
  return service_library::ApplicationEnvironment::GetPrivateRuntimePath() + "/Tavrel-" + std::to_string(gamePid) +
         "-CommunicationService-Overlay";
}

}  // namespace tavrel::common
