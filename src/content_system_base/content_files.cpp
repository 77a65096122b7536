#include "content_system_base/content_files.h"

#include <typeinfo>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::content_system_base {

std::string FileChunk::toDebugString() const {
  return fmt::format(
      "FileChunk[url '{}', compressed {} B md5 {}, size {} B md5 {}, download offset {}, install offset {}]",
      downloadUrl, compressedSize, compressedHash, size, hash, offsetInDownloadLocation, offsetInInstallLocation);
}

ProductContentFile::ProductContentFile(std::string installPathFileName, std::string md5)
    : installPathFileName_(std::move(installPathFileName)), md5_(std::move(md5)) {}

std::string ProductContentFile::comparisonInstallPathFileName() const {
  auto path = fundamentals::string_algorithms::toLower(installPathFileName_);
  fundamentals::string_algorithms::replaceAll(path, "\\", "/");
  return path;
}

bool ProductContentFile::isSamePathAndType(const ProductContentFile& other) const {
  return typeid(*this) == typeid(other) && comparisonInstallPathFileName() == other.comparisonInstallPathFileName();
}

bool ProductContentFile::operator==(const ProductContentFile& other) const {
  return this == &other || (isSamePathAndType(other) && md5_ == other.md5_);
}

bool GameFile::isAttributeSet(std::uint32_t attribute) const {
  return (attribute == executableAttribute && attributes.executable) ||
         (attribute == hiddenAttribute && attributes.hidden);
}

void PhysicalFile::addChunk(std::string downloadUrl, std::string compressedHash, std::uint64_t compressedSize,
                            std::string hash, std::uint64_t size, std::uint64_t offsetInDownloadLocation,
                            std::uint64_t offsetInInstallLocation) {
  if (size == 0) throw error_handling::TracedError("Zero-sized chunks are not allowed; file: " + installPathFileName());
  const std::uint64_t expectedOffset =
      chunks_.empty() ? 0 : chunks_.back().offsetInInstallLocation + chunks_.back().size;
  if (offsetInInstallLocation != expectedOffset) {
    throw error_handling::TracedError("Chunks must be added in order - chunk offset must follow previous; file: " +
                                      installPathFileName());
  }
  chunks_.push_back({std::move(downloadUrl), std::move(compressedHash), compressedSize, std::move(hash), size,
                     offsetInDownloadLocation, offsetInInstallLocation});
  fileSize_ += size;
  compressedFileSize_ += compressedSize;
}

ExtraFile::ExtraFile(std::string path, std::string fileHash, fundamentals::Optional<std::string> name)
    : PhysicalFile(std::move(path), std::move(fileHash)), name_(std::move(name)) {}

DiffPatchFile::DiffPatchFile(std::string installPathFileName, std::string md5, std::string sourceFilePath,
                             std::string targetFilePath, std::string targetFileHash, DiffPatchAlgorithm algorithm)
    : PhysicalFile(std::move(installPathFileName), std::move(md5)),
      sourceFilePath_(std::move(sourceFilePath)),
      targetFilePath_(std::move(targetFilePath)),
      targetFileHash_(std::move(targetFileHash)),
      algorithm_(algorithm) {}

SmallFilesContainer::SmallFilesContainer(std::string installPathFileName, std::string md5, bool containsDiffPatches)
    : PhysicalFile(std::move(installPathFileName), std::move(md5)), containsDiffPatches_(containsDiffPatches) {}

namespace {

template <typename Kind, typename... Others>
std::unique_ptr<ProductContentFile> duplicateAs(const ProductContentFile& file) {
  if (const auto* kind = dynamic_cast<const Kind*>(&file); kind && typeid(*kind) == typeid(Kind)) {
    return std::make_unique<Kind>(*kind);
  }
  if constexpr (sizeof...(Others) > 0) {
    return duplicateAs<Others...>(file);
  } else {
    throw error_handling::TracedError(std::string("Cannot copy a content file of kind ") + typeid(file).name());
  }
}

}  // namespace

std::unique_ptr<ProductContentFile> duplicate(const ProductContentFile& file) {
  return duplicateAs<GameFile, SupportFile, ExecutableSupportFile, DependencyFile, ActivationFile, ExtraFile,
                     DiffPatchFile, SmallFilesContainer, GameDirectory, SupportDirectory, DependencyDirectory,
                     SymbolicLink>(file);
}

}  // namespace tavrel::content_system_base
