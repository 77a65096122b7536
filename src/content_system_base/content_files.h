#pragma once
// The files a download consists of: content files of several kinds, their chunks, and lists of
// them. Downloads read these records and never change them.
//
//   auto file = std::make_unique<GameFile>("bin/game", "9e107d9d372bb6826bd81d3542a419d6");
//   file->addChunk("", compressedMd5, compressedSize, md5, size, 0, 0);   // in install order
//   files.push_back(std::move(file));
//   if (const auto* physical = dynamic_cast<const PhysicalFile*>(files.front().get())) ...
//
// Kinds are told apart by their dynamic type: `PhysicalFile` (a file with chunks) with its kinds
// `GameFile` (and below it `SupportFile`, `DependencyFile`), `ActivationFile`, `ExtraFile`,
// `DiffPatchFile` and `SmallFilesContainer`; entries without bytes are the directories
// (`GameDirectory`, `SupportDirectory`, `DependencyDirectory`) and `SymbolicLink`.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/optional.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::content_system_base {

struct FileChunk {
  // A whole URL for activation and extra files; "{productId}/{path}" for generation-1 files.
  std::string downloadUrl;
  // MD5 of the compressed chunk as served.
  std::string compressedHash;
  std::uint64_t compressedSize = 0;
  // MD5 of the uncompressed chunk; may be empty (nothing to check).
  std::string hash;
  std::uint64_t size = 0;
  std::uint64_t offsetInDownloadLocation = 0;
  std::uint64_t offsetInInstallLocation = 0;

  // One line for error texts.
  std::string toDebugString() const;
};

// Where a file's bytes lie in the uncompressed small-files container.
struct SfcReference {
  std::string containerMd5;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class ProductContentFile {
public:
  ProductContentFile(std::string installPathFileName, std::string md5);
  virtual ~ProductContentFile() = default;

  // Relative to the game folder (or the support folder for a support file).
  const std::string& installPathFileName() const { return installPathFileName_; }
  // The path as files are compared: lower case, "/" separators.
  std::string comparisonInstallPathFileName() const;
  const std::string& md5() const { return md5_; }

  bool isSamePathAndType(const ProductContentFile& other) const;
  bool operator==(const ProductContentFile& other) const;

private:
  std::string installPathFileName_;
  std::string md5_;
};

class PhysicalFile : public ProductContentFile {
public:
  using ProductContentFile::ProductContentFile;

  const std::vector<FileChunk>& chunks() const { return chunks_; }
  std::uint64_t fileSize() const { return fileSize_; }
  std::uint64_t compressedFileSize() const { return compressedFileSize_; }
  const fundamentals::Optional<SfcReference>& sfcReference() const { return sfcReference_; }
  void setSfcReference(SfcReference reference) { sfcReference_ = std::move(reference); }
  // SHA-256 of the whole file, when the manifest gives one.
  fundamentals::Optional<std::string> sha256;

  // Appends a chunk; chunks follow each other in the installed file. Throws `TracedError` for a
  // chunk of size 0 or one whose install offset is not the end of the previous one.
  void addChunk(std::string downloadUrl, std::string compressedHash, std::uint64_t compressedSize, std::string hash,
                std::uint64_t size, std::uint64_t offsetInDownloadLocation, std::uint64_t offsetInInstallLocation);

private:
  std::vector<FileChunk> chunks_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t compressedFileSize_ = 0;
  fundamentals::Optional<SfcReference> sfcReference_;
};

// How an installed file is marked on disk.
struct InstallFileAttributes {
  bool executable = false;
  bool hidden = false;
  bool operator==(const InstallFileAttributes&) const = default;
};

class GameFile : public PhysicalFile {
public:
  // The stored bits of the install attributes.
  static constexpr std::uint32_t executableAttribute = 1;
  static constexpr std::uint32_t hiddenAttribute = 2;

  using PhysicalFile::PhysicalFile;
  InstallFileAttributes attributes;
  // True when `attribute` (`executableAttribute` or `hiddenAttribute`) is set.
  bool isAttributeSet(std::uint32_t attribute) const;
  // Present when a diff patch of the merged contents produces this file.
  fundamentals::Optional<std::string> diffPatchHash;
};

class SupportFile : public GameFile {
public:
  using GameFile::GameFile;
};

// A support file that a support command runs, with that command's arguments.
class ExecutableSupportFile : public SupportFile {
public:
  ExecutableSupportFile(std::string installPathFileName, std::string md5, std::string arguments)
      : SupportFile(std::move(installPathFileName), std::move(md5)), arguments_(std::move(arguments)) {}
  const std::string& arguments() const { return arguments_; }

private:
  std::string arguments_;
};

class DependencyFile : public GameFile {
public:
  using GameFile::GameFile;
};

// A folder the installation creates even when no file lies in it; its MD5 is empty.
class GameDirectory : public ProductContentFile {
public:
  explicit GameDirectory(std::string installPathFileName) : ProductContentFile(std::move(installPathFileName), {}) {}
};

class SupportDirectory : public GameDirectory {
public:
  using GameDirectory::GameDirectory;
};

class DependencyDirectory : public GameDirectory {
public:
  using GameDirectory::GameDirectory;
};

// A symbolic link in the game folder; the target is relative to the link's folder.
class SymbolicLink : public ProductContentFile {
public:
  SymbolicLink(std::string installPathFileName, std::string target)
      : ProductContentFile(std::move(installPathFileName), {}), target_(std::move(target)) {}
  const std::string& target() const { return target_; }

private:
  std::string target_;
};

class ActivationFile : public PhysicalFile {
public:
  using PhysicalFile::PhysicalFile;
};

class ExtraFile : public PhysicalFile {
public:
  ExtraFile(std::string path, std::string fileHash, fundamentals::Optional<std::string> name = fundamentals::nullopt);
  const fundamentals::Optional<std::string>& name() const { return name_; }

private:
  fundamentals::Optional<std::string> name_;
};

enum class DiffPatchAlgorithm : std::int32_t { Unknown = 0, Xdelta3 = 1 };

class DiffPatchFile : public PhysicalFile {
public:
  DiffPatchFile(std::string installPathFileName, std::string md5, std::string sourceFilePath,
                std::string targetFilePath, std::string targetFileHash, DiffPatchAlgorithm algorithm);
  const std::string& sourceFilePath() const { return sourceFilePath_; }
  const std::string& targetFilePath() const { return targetFilePath_; }
  const std::string& targetFileHash() const { return targetFileHash_; }
  DiffPatchAlgorithm algorithm() const { return algorithm_; }
  // MD5 of the installed file the patch applies to, when the manifest gives one.
  std::string sourceFileHash;

private:
  std::string sourceFilePath_;
  std::string targetFilePath_;
  std::string targetFileHash_;
  DiffPatchAlgorithm algorithm_;
};

class SmallFilesContainer : public PhysicalFile {
public:
  SmallFilesContainer(std::string installPathFileName, std::string md5, bool containsDiffPatches);
  bool containsDiffPatches() const { return containsDiffPatches_; }

private:
  bool containsDiffPatches_;
};

using ProductContentFiles = std::vector<std::unique_ptr<ProductContentFile>>;

// An owning copy of the same kind.
std::unique_ptr<ProductContentFile> duplicate(const ProductContentFile& file);

// A store-supplied dependency: its name, its files and, when it has one, its installer.
class ZarnSuppliedDependency : public ProductContentFiles {
public:
  struct Executable {
    std::string path;
    std::string arguments;
  };
  struct Created;

  explicit ZarnSuppliedDependency(std::string name) : name_(std::move(name)) {}
  // From a generation-2 dependency depot manifest ({"depot": {"items": [...]}}): its container and
  // items become the dependency's files, except the first support file, which belongs to the
  // game's base contents. Throws the item errors of generation-2 depot manifests.
  static Created create(std::string name, const json::Object& manifest,
                        const fundamentals::Optional<Executable>& executable);

  const std::string& name() const { return name_; }

  // Install path of the installer (below the dependency's folder); empty when it has none.
  std::string executablePath;
  // Arguments separated by blanks.
  std::string executableArguments;
  // Installed into the shared global dependency folder rather than the game folder.
  bool global = false;
  // The store's script interpreter, run once per product rather than as an installer.
  bool scriptInterpreter = false;

  bool isGlobal() const { return global; }
  bool isScriptInterpreter() const { return scriptInterpreter; }

private:
  std::string name_;
};

struct ZarnSuppliedDependency::Created {
  ZarnSuppliedDependency dependency;
  // For the game's base contents; null when the manifest has no support file.
  std::unique_ptr<ProductContentFile> baseFile;
};

}  // namespace tavrel::content_system_base
