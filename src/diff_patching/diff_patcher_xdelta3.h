#pragma once
// Applies one xdelta3 (VCDIFF) patch: decodes the patch against a source file and writes the
// result into an existing, preallocated target file at its offsets, honouring pause and abort.
// Decoding is done by the system's xdelta3 program (see platform/xdelta3).
//
//   DiffPatcherXdelta3 patcher(pauseSignal, abortSignal, 128 * 1024 * 1024);
//   if (!patcher.apply(installed, patch, partial, [](long double done) { report(done); })) {
//     return;  // aborted
//   }
//
// Failures throw `TracedError`; the caller falls back to downloading the whole target. A
// success means the decoded output filled the target exactly.
#include <cstdint>
#include <functional>
#include <string>

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::diff_patching {

class DiffPatcherXdelta3 {
public:
  DiffPatcherXdelta3(const fundamentals::PauseSignal& pauseSignal, const fundamentals::AbortSignal& abortSignal,
                     std::uint64_t sourceWindowSize);
  DiffPatcherXdelta3(const DiffPatcherXdelta3&) = delete;
  DiffPatcherXdelta3& operator=(const DiffPatcherXdelta3&) = delete;

  // True when the whole patch was decoded into the target; false when the abort signal stopped it
  // (the decoding child is killed). The target must exist; its size is the progress denominator.
  bool apply(const std::string& sourcePath, const std::string& patchPath, const std::string& targetPath,
             const std::function<void(long double)>& progress) const;

private:
  const fundamentals::PauseSignal& pauseSignal;
  const fundamentals::AbortSignal& abortSignal;
  std::uint64_t sourceWindowSize;
};

}  // namespace tavrel::diff_patching
