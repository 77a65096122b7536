#pragma once
// Applies one downloaded diff patch to an installed file, writing the new file into the
// target's preallocated partial file. The retrieval coordinator builds one `DiffPatcher` from
// its own signals and hands it to the file downloader; without one no patch is applied.
//
//   DiffPatcher patcher(pauseSignal, abortSignal);
//   FileDownloader downloader(..., installFolder, &patcher, 0.55f);
//
// `apply` is true when the patch was applied completely and false when the abort signal stopped
// it; failures throw `TracedError`, and the downloader then downloads the whole target.

#include <cstdint>
#include <functional>
#include <string>

#include "content_system_base/content_files.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::content_system {

class DiffPatcherInterface {
public:
  virtual ~DiffPatcherInterface() = default;
  // `progress` is called with the fraction done.
  virtual bool apply(content_system_base::DiffPatchAlgorithm algorithm, const std::string& sourcePath,
                     const std::string& patchPath, const std::string& targetPath,
                     const std::function<void(long double)>& progress) const = 0;
};

class DiffPatcher : public DiffPatcherInterface {
public:
  // The source is offered to the decoder in blocks of this size.
  static constexpr std::uint64_t sourceWindowSize = 134217728;

  DiffPatcher(const fundamentals::PauseSignal& pauseSignal, const fundamentals::AbortSignal& abortSignal)
      : pauseSignal_(pauseSignal), abortSignal_(abortSignal) {}

  bool apply(content_system_base::DiffPatchAlgorithm algorithm, const std::string& sourcePath,
             const std::string& patchPath, const std::string& targetPath,
             const std::function<void(long double)>& progress) const override;

private:
  const fundamentals::PauseSignal& pauseSignal_;
  const fundamentals::AbortSignal& abortSignal_;
};

}  // namespace tavrel::content_system
