#include "diff_patching/diff_patcher_xdelta3.h"

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "platform/xdelta3/xdelta3_decoder.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

namespace tavrel::diff_patching {

using error_handling::TracedError;

namespace {

// Short, so an abort is noticed quickly while the child is still computing.
constexpr std::chrono::milliseconds patcherReadWait{100};

void requireReadable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw TracedError("Cannot open file " + path);
}

std::string patcherMessage(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

DiffPatcherXdelta3::DiffPatcherXdelta3(const fundamentals::PauseSignal& pauseSignal,
                                       const fundamentals::AbortSignal& abortSignal, std::uint64_t sourceWindowSize)
    : pauseSignal(pauseSignal), abortSignal(abortSignal), sourceWindowSize(sourceWindowSize) {}

bool DiffPatcherXdelta3::apply(const std::string& sourcePath, const std::string& patchPath,
                               const std::string& targetPath, const std::function<void(long double)>& progress) const {
  const file_system::Path target(targetPath);
  requireReadable(patchPath);
  requireReadable(sourcePath);
  const auto targetSize = file_system::fileSize(target);
  if (!targetSize) throw TracedError("Cannot read output file '" + targetPath + "' size.");

  std::unique_ptr<platform::xdelta3::Xdelta3Decoder> decoder;
  try {
    decoder = std::make_unique<platform::xdelta3::Xdelta3Decoder>(sourcePath, patchPath, sourceWindowSize);
  } catch (const std::system_error& error) {
    throw TracedError("Cannot start the xdelta3 program.", error);
  }

  std::uint64_t written = 0;
  std::string chunk;
  for (;;) {
    fundamentals::waitWhenPaused(pauseSignal, abortSignal);
    if (abortSignal) {
      decoder->kill();
      return false;
    }
    const auto status = decoder->read(chunk, patcherReadWait);
    if (status == platform::xdelta3::ReadStatus::End) break;
    if (status == platform::xdelta3::ReadStatus::Timeout) continue;
    // The target is preallocated at its final size and never grows.
    if (chunk.size() > *targetSize - written) {
      throw TracedError(
          fmt::format("Patch output is longer than the {} bytes of the target file '{}'.", *targetSize, targetPath));
    }
    if (!file_system::writeToFile(target, std::string_view(chunk), written)) {
      throw TracedError("Writing to file " + targetPath + " failed");
    }
    written += chunk.size();
    if (progress) progress(static_cast<long double>(written) / static_cast<long double>(*targetSize));
  }

  const int exitCode = decoder->finish();
  if (exitCode != 0) {
    throw TracedError(
        fmt::format("Error returned from Xdelta while applying a patch: '{}'", patcherMessage(decoder->errorText())));
  }
  if (written != *targetSize) {
    throw TracedError(fmt::format("Patch output of {} bytes does not fill the {} bytes of the target file '{}'.",
                                  written, *targetSize, targetPath));
  }
  return true;
}

}  // namespace tavrel::diff_patching
