#pragma once
// Showing a folder in the platform's file manager, which this platform does not offer.
//
//   try { openDirectoryInFileManager(folder); } catch (const std::logic_error&) { ... }

namespace tavrel::file_system {
class Path;
}

namespace tavrel::operating_system {

// Throws `std::logic_error`.
void openDirectoryInFileManager(const file_system::Path& directory);

}  // namespace tavrel::operating_system
