#include "content_system/small_files_container.h"

#include <QByteArray>

#include "content_system/file_downloader.h"
#include "content_system/product_contents.h"
#include "content_system_base/content_system_errors.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/bad_optional_access.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::DiskAccessError;
using content_system_base::PhysicalFile;
using service_library::Logger;

bool isInSmallFilesContainer(const content_system_base::ProductContentFile& file) {
  const auto* physical = dynamic_cast<const PhysicalFile*>(&file);
  return physical && physical->sfcReference();
}

void SmallFilesContainerDownloadSupporter::addToSmallFilesContainer(
    const content_system_base::ProductContentFile& file) {
  const auto& physical = dynamic_cast<const PhysicalFile&>(file);
  if (!physical.sfcReference()) throw fundamentals::BadOptionalAccess();
  const auto& containerMd5 = physical.sfcReference()->containerMd5;
  {
    std::lock_guard lock(mutex_);
    containers_[containerMd5].push_back(&physical);
  }
  Logger::Info("File '{}' will be downloaded in small files container {}", file.installPathFileName(), containerMd5);
}

void SmallFilesContainerDownloadSupporter::unpack(const fundamentals::ProductId& productId,
                                                  const content_system_base::SmallFilesContainer& container,
                                                  const std::string& downloadFolder,
                                                  std::vector<const PhysicalFile*>& unpacked) {
  std::vector<const PhysicalFile*> files;
  {
    std::lock_guard lock(mutex_);
    const auto found = containers_.find(container.md5());
    if (found == containers_.end()) return;
    files = found->second;
  }
  Logger::Info("{} file(s) will be unpacked from small files container '{}'.", files.size(), container.md5());
  const auto containerPath = pathForDownloadedFile(downloadFolder, productId, container);
  for (const auto* file : files) {
    const auto& reference = file->sfcReference();
    if (!reference) {
      Logger::Error("File '{}' in small files container '{}' has no SFC reference!", file->installPathFileName(),
                    container.md5());
      continue;
    }
    const auto bytes = file_system::filePartialContents(containerPath, reference->offset, reference->size);
    // A container shorter than its members would leave truncated files behind as finished.
    if (!bytes || bytes->size() != reference->size) {
      Logger::Error("Reading back from file '{}' failed.", container.installPathFileName());
      throw DiskAccessError("Failed reading back part of small files container", deviceNameForErrors(containerPath));
    }
    const auto path = pathForDownloadedFile(downloadFolder, productId, *file);
    try {
      file_system::createNewFile(path, QByteArray(bytes->data(), static_cast<int>(bytes->size())));
    } catch (const std::exception& error) {
      Logger::Error("Writing to file '{}' failed: {}", file->installPathFileName(), error.what());
      throw DiskAccessError("Writing to file '" + file->installPathFileName() + "' failed.", deviceNameForErrors(path),
                            error);
    }
    Logger::ChannelInfo(productFilesDownloaderChannel, "File '{}' from small files container {} unpacked.",
                        file->installPathFileName(), container.installPathFileName());
  }
  {
    std::lock_guard lock(mutex_);
    const auto found = containers_.find(container.md5());
    if (found != containers_.end()) {
      unpacked = std::move(found->second);
      containers_.erase(found);
    }
  }
  Logger::Info("Finished unpacking small files container '{}'.", container.md5());
}

}  // namespace tavrel::content_system::internals
