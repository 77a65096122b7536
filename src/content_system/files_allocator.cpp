#include "content_system/files_allocator.h"

#include <exception>

#include "content_system/file_downloader.h"
#include "content_system/product_contents.h"
#include "content_system_base/content_system_errors.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::OutOfDiskSpaceError;
using content_system_base::PhysicalFile;
using service_library::Logger;

namespace {

bool allocatorFileHasSize(const std::string& path, std::uint64_t size) {
  return file_system::fileExists(path) && file_system::fileSize(path) == fundamentals::Optional<std::uint64_t>(size);
}

ProgressUpdate allocationProgress(float progress) {
  ProgressUpdate update;
  update.phase = scheduling::ProductOperationPhase::AllocatingDiskSpace;
  update.progress = progress;
  return update;
}

}  // namespace

FilesAllocator::FilesAllocator(const fundamentals::ProductId& productId, const std::string& downloadDirectory,
                               const fundamentals::AbortSignal& abortSignal,
                               const fundamentals::PauseSignal& pauseSignal)
    : productId_(productId),
      downloadDirectory_(downloadDirectory),
      abortSignal_(abortSignal),
      pauseSignal_(pauseSignal) {}

bool FilesAllocator::shouldAllocateAndDownload(const content_system_base::ProductContentFile& file) {
  const auto* physical = dynamic_cast<const PhysicalFile*>(&file);
  return physical && !physical->sfcReference();
}

bool FilesAllocator::fileAppearsAllocated(const fundamentals::ProductId& productId, const PhysicalFile& file) const {
  return allocatorFileHasSize(pathForDownloadingFile(downloadDirectory_, productId, file), file.fileSize());
}

bool FilesAllocator::fileAppearsComplete(const fundamentals::ProductId& productId, const PhysicalFile& file) const {
  return allocatorFileHasSize(pathForDownloadedFile(downloadDirectory_, productId, file), file.fileSize());
}

bool FilesAllocator::fileAppearsAllocatedOrComplete(const fundamentals::ProductId& productId,
                                                    const PhysicalFile& file) const {
  return fileAppearsComplete(productId, file) || fileAppearsAllocated(productId, file);
}

std::uint64_t FilesAllocator::calculateAlreadyAllocatedOrCompletedBytes(const ProductContents& contents) const {
  std::uint64_t bytes = 0;
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) {
      const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
      if (physical && fileAppearsAllocatedOrComplete(entry->first, *physical)) bytes += physical->fileSize();
    }
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency)
      if (const auto* physical = dynamic_cast<const PhysicalFile*>(file.get())) bytes += physical->fileSize();
  }
  return bytes;
}

void FilesAllocator::allocateAll(const ProductContents& contents) {
  emit progressEvent(allocationProgress(0.0f));
  std::size_t allocated = 0;
  const auto total = contents.filesCount();
  Logger::Info("Allocating {} files for productId {}", total, productId_.str());
  const auto present = calculateAlreadyAllocatedOrCompletedBytes(contents);
  const auto size = contents.filesSize();
  const std::uint64_t required = size > present ? size - present : 0;
  // Nothing to make room for needs no free-space answer, which would be 0 when the query fails.
  if (required > 0) {
    const auto available = file_system::freeSpaceForPath(downloadDirectory_);
    if (available <= required) {
      Logger::Error(
          "There is not enough space for allocating files: required= {} bytes, free space in download dir= {} bytes "
          "(checked path \"{}\"), aborting.",
          required, available, downloadDirectory_);
      throw OutOfDiskSpaceError("Not enough disk space for downloading.", deviceNameForErrors(downloadDirectory_),
                                required, available);
    }
  }
  const auto counted = [&](const PhysicalFile&) {
    ++allocated;
    emit progressEvent(allocationProgress(static_cast<float>(allocated) / static_cast<float>(total)));
  };
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry)
    allocateDiskSpace(entry->first, *entry->second, counted);
  for (const auto& dependency : contents.dependencies()) allocateDiskSpace(contents.productId(), dependency, counted);
}

void FilesAllocator::allocateDiskSpace(const fundamentals::ProductId& productId,
                                       const content_system_base::ProductContentFiles& files,
                                       const std::function<void(const PhysicalFile&)>& allocated) {
  fundamentals::waitWhenPaused(pauseSignal_, abortSignal_);
  if (abortSignal_) return;
  for (const auto& file : files) {
    fundamentals::waitWhenPaused(pauseSignal_, abortSignal_);
    if (abortSignal_) return;
    if (!shouldAllocateAndDownload(*file)) continue;
    const auto& physical = static_cast<const PhysicalFile&>(*file);
    if (fileAppearsAllocatedOrComplete(productId, physical)) continue;
    std::string path;
    try {
      path = pathForDownloadingFile(downloadDirectory_, productId, physical);
      Logger::ChannelInfo(productFilesDownloaderChannel, "Allocating file '{}' with size {}", path,
                          physical.fileSize());
      file_system::createNewFile(path, physical.fileSize());
    } catch (const std::exception& error) {
      Logger::Error("Failed to allocate disk space for file {}, aborting", path);
      const auto checked = path.empty() ? downloadDirectory_ : path;
      throw OutOfDiskSpaceError("Failed to allocate disk space", deviceNameForErrors(checked), physical.fileSize(),
                                file_system::freeSpaceForPath(checked), error);
    }
    allocated(physical);
  }
}

}  // namespace tavrel::content_system::internals
