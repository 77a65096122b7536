#pragma once
// Makes room for a retrieval before its first request: checks that the download folder's volume
// can hold the files still to be fetched, then creates every such partial file at its full size,
// so that chunks are written at their offsets and a lack of space shows before any download.
//
//   FilesAllocator allocator(productId, downloadFolder, abort, pause);
//   QObject::connect(&allocator, &FilesAllocator::progressEvent, ..., Qt::DirectConnection);
//   allocator.allocateAll(contents);   // throws OutOfDiskSpaceError
//
// Whether a file is complete or allocated is judged by existence and size only.

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

#include "content_system/progress_update.h"
#include "content_system_base/content_files.h"
#include "fundamentals/product_id.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::content_system::internals {

class FilesAllocator : public QObject {
  Q_OBJECT

public:
  FilesAllocator(const fundamentals::ProductId& productId, const std::string& downloadDirectory,
                 const fundamentals::AbortSignal& abortSignal, const fundamentals::PauseSignal& pauseSignal);

  // A physical file outside any small-files container.
  static bool shouldAllocateAndDownload(const content_system_base::ProductContentFile& file);
  bool fileAppearsAllocated(const fundamentals::ProductId& productId,
                            const content_system_base::PhysicalFile& file) const;
  bool fileAppearsComplete(const fundamentals::ProductId& productId,
                           const content_system_base::PhysicalFile& file) const;
  bool fileAppearsAllocatedOrComplete(const fundamentals::ProductId& productId,
                                      const content_system_base::PhysicalFile& file) const;
  // Base and DLC files already complete or allocated, plus every dependency file.
  std::uint64_t calculateAlreadyAllocatedOrCompletedBytes(const ProductContents& contents) const;

  void allocateDiskSpace(const fundamentals::ProductId& productId,
                         const content_system_base::ProductContentFiles& files,
                         const std::function<void(const content_system_base::PhysicalFile&)>& allocated);
  // Throws `OutOfDiskSpaceError` when the volume cannot hold what is missing, or a file cannot be made.
  void allocateAll(const ProductContents& contents);

signals:
  void progressEvent(const tavrel::content_system::ProgressUpdate& update);

private:
  fundamentals::ProductId productId_;
  std::string downloadDirectory_;
  const fundamentals::AbortSignal& abortSignal_;
  const fundamentals::PauseSignal& pauseSignal_;
};

}  // namespace tavrel::content_system::internals
