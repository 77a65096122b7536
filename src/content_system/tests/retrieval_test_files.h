#pragma once
// Hand-made content files for the retrieval tests: one-chunk game files and diff patches.

#include <memory>
#include <string>

#include "content_system_base/content_files.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system::testing_support {

inline fundamentals::ProductId pid(const char* text) { return fundamentals::ProductId(std::string(text)); }

inline std::unique_ptr<content_system_base::GameFile> gameFile(const std::string& path, const std::string& md5,
                                                               const char* containerMd5 = nullptr) {
  auto file = std::make_unique<content_system_base::GameFile>(path, md5);
  file->addChunk("", "c" + md5, 1, md5, 1, 0, 0);
  if (containerMd5) file->setSfcReference({containerMd5, 0, 1});
  return file;
}

inline std::unique_ptr<content_system_base::DiffPatchFile> diffPatch(const std::string& md5, const std::string& source,
                                                                     const std::string& sourceMd5,
                                                                     const std::string& target,
                                                                     const std::string& targetMd5) {
  auto file = std::make_unique<content_system_base::DiffPatchFile>(md5, md5, source, target, targetMd5,
                                                                   content_system_base::DiffPatchAlgorithm::Xdelta3);
  file->sourceFileHash = sourceMd5;
  file->addChunk("", "c" + md5, 1, md5, 1, 0, 0);
  return file;
}

}  // namespace tavrel::content_system::testing_support
