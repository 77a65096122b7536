#include "content_system/diff_patcher.h"

#include "diff_patching/diff_patcher_xdelta3.h"
#include "error_handling/traced_error.h"

namespace tavrel::content_system {

bool DiffPatcher::apply(content_system_base::DiffPatchAlgorithm algorithm, const std::string& sourcePath,
                        const std::string& patchPath, const std::string& targetPath,
                        const std::function<void(long double)>& progress) const {
  switch (algorithm) {
    case content_system_base::DiffPatchAlgorithm::Xdelta3:
      return diff_patching::DiffPatcherXdelta3(pauseSignal_, abortSignal_, sourceWindowSize)
          .apply(sourcePath, patchPath, targetPath, progress);
    case content_system_base::DiffPatchAlgorithm::Unknown:
      throw error_handling::TracedError("Cannot apply diff patch for unknown algorithm!");
  }
  throw error_handling::TracedError("Unrecognized diff patch algorithm: " +
                                    std::to_string(static_cast<std::int32_t>(algorithm)));
}

}  // namespace tavrel::content_system
