#pragma once
// The base name of a game's overlay pipe pair ("Tavrel-<pid>-CommunicationService-Overlay" with
// ".lock", ".pull" and ".push" appended by the pipe) in the user's private runtime folder, so
// that no other user can open or plant the pipes.
//
//   auto pipe = zarn::ipc::NamedPipe::Create(root, OverlayPipeNameProvider::GetOverlayPipeName(4242), ...);

#include <cstdint>
#include <string>

namespace tavrel::common {

class OverlayPipeNameProvider {
public:
  static std::string GetOverlayPipeName(std::uint32_t gamePid);
};

}  // namespace tavrel::common
