#include "operating_system/file_manager.h"

#include <stdexcept>

namespace tavrel::operating_system {

void openDirectoryInFileManager(const file_system::Path&) {
  throw std::logic_error("openDirectoryInFileManager is not implemented on macOS.");
}

}  // namespace tavrel::operating_system
