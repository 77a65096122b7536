#pragma once
// Files packed back to back in a small-files container are not downloaded by themselves: they
// are registered with their container while the download is planned and cut out of its finished
// file once the container has arrived.
//
//   SmallFilesContainerDownloadSupporter containers;
//   containers.addToSmallFilesContainer(packedFile);           // while planning
//   std::vector<const PhysicalFile*> unpacked;
//   containers.unpack(productId, container, downloadFolder, unpacked);  // once it is complete
//
// A container is unpacked once: its registration goes with the first unpacking. Thread-safe.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "content_system_base/content_files.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system::internals {

// A physical file with a small-files-container reference.
bool isInSmallFilesContainer(const content_system_base::ProductContentFile& file);

class SmallFilesContainerDownloadSupporter {
public:
  // Throws `BadOptionalAccess` for a file without a container reference.
  void addToSmallFilesContainer(const content_system_base::ProductContentFile& file);
  // Writes every file registered for the container as a finished file and hands them out in
  // registration order; nothing when none is registered. Throws `DiskAccessError` when the
  // container's bytes cannot be read back in full or a file cannot be written.
  void unpack(const fundamentals::ProductId& productId, const content_system_base::SmallFilesContainer& container,
              const std::string& downloadFolder, std::vector<const content_system_base::PhysicalFile*>& unpacked);

private:
  std::mutex mutex_;
  std::map<std::string, std::vector<const content_system_base::PhysicalFile*>> containers_;
};

}  // namespace tavrel::content_system::internals
