#include "content_system_base/generation2_files.h"

#include <algorithm>
#include <stdexcept>

#include <Poco/Exception.h>
#include <fmt/format.h>

#include "client_base/client_identity.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/manifest_fields.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/constants.h"
#include "hashing/hashing.h"
#include "json/object.h"

namespace tavrel::content_system_base {

using json::verifyFieldNotNull;

DiffPatchAlgorithm diffPatchAlgorithmFromManifest(const std::string& text) {
  return text == "xdelta3" ? DiffPatchAlgorithm::Xdelta3 : DiffPatchAlgorithm::Unknown;
}

bool isSupportedDiffPatchAlgorithm(DiffPatchAlgorithm algorithm) { return algorithm == DiffPatchAlgorithm::Xdelta3; }

const SupportInfo* matchingSupportCommand(const std::vector<SupportInfo>& commands, const std::string& path) {
  for (const auto& command : commands) {
    const auto& executable = command.executablePath;
    if (executable.size() >= path.size() &&
        executable.compare(executable.size() - path.size(), path.size(), path) == 0) {
      return &command;
    }
  }
  return nullptr;
}

namespace generation2 {
namespace {

struct Gen2ItemFlags {
  bool support = false;
  bool executable = false;
  bool hidden = false;
};

Gen2ItemFlags gen2ItemFlags(const json::Object& item) {
  Gen2ItemFlags flags;
  if (!item.has("flags")) return flags;
  verifyFieldNotNull("File object", item, "flags");
  for (const auto& flag : item.get<std::vector<std::string>>("flags", "File object")) {
    if (flag == "support") {
      flags.support = true;
    } else if (flag == "executable") {
      flags.executable = true;
    } else if (flag == "hidden") {
      flags.hidden = true;
    } else {
      throw ManifestParsingError("Unrecognized ProductContentFile flag: " + flag);
    }
  }
  return flags;
}

struct Gen2Chunk {
  std::string md5;
  std::uint64_t size = 0;
  std::string compressedMd5;
  std::uint64_t compressedSize = 0;
};

std::vector<Gen2Chunk> gen2Chunks(const json::Object& owner, std::string_view ownerDescription) {
  verifyFieldNotNull(ownerDescription, owner, "chunks");
  std::vector<Gen2Chunk> chunks;
  for (const auto& object : owner.get<json::Array<json::Object>>("chunks", ownerDescription).values()) {
    for (const char* key : {"md5", "size", "compressedMd5", "compressedSize"}) {
      verifyFieldNotNull("File chunk", object, key);
    }
    chunks.push_back({object.get<std::string>("md5", "File chunk"), object.get<std::uint64_t>("size", "File chunk"),
                      object.get<std::string>("compressedMd5", "File chunk"),
                      object.get<std::uint64_t>("compressedSize", "File chunk")});
  }
  return chunks;
}

// "md5" when given, else what the chunks say: the empty file's for none, the chunk's for one.
std::string gen2FileMd5(const json::Object& object, const std::vector<Gen2Chunk>& chunks, std::string_view kind) {
  if (object.has("md5")) {
    verifyFieldNotNull("Depot file", object, "md5");
    return object.get<std::string>("md5");
  }
  if (chunks.empty()) return std::string(hashing::md5HashOfEmptyFile);
  if (chunks.size() == 1) return chunks.front().md5;
  throw ManifestParsingError(
      fmt::format("{} depot file entry lacks 'md5' and has wrong number of chunks: {}", kind, object.stringify()));
}

fundamentals::Optional<std::string> gen2FileSha256(const json::Object& object, const std::vector<Gen2Chunk>& chunks) {
  if (auto sha256 = object.get<fundamentals::Optional<std::string>>("sha256")) return sha256;
  if (chunks.empty()) return std::string(hashing::sha256HashOfEmptyFile);
  return fundamentals::nullopt;
}

void addGen2Chunks(PhysicalFile& file, const std::vector<Gen2Chunk>& chunks) {
  std::uint64_t offset = 0;
  for (const auto& chunk : chunks) {
    file.addChunk("", chunk.compressedMd5, chunk.compressedSize, chunk.md5, chunk.size, 0, offset);
    offset += chunk.size;
  }
}

void setGen2SfcReference(PhysicalFile& file, const json::Object& item,
                         const fundamentals::Optional<std::string>& containerMd5) {
  if (!item.has("sfcRef")) return;
  verifyFieldNotNull("File object", item, "sfcRef");
  if (!containerMd5) {
    throw ManifestParsingError(
        fmt::format("Missing 'SmallFilesContainer' for 'sfcRef' for file {}.", file.installPathFileName()));
  }
  const auto reference = item.get<json::Object>("sfcRef");
  verifyFieldNotNull("SFC ref", reference, "offset");
  verifyFieldNotNull("SFC ref", reference, "size");
  file.setSfcReference({*containerMd5, reference.get<std::uint64_t>("offset", "SFC ref"),
                        reference.get<std::uint64_t>("size", "SFC ref")});
}

template <typename File>
std::unique_ptr<ProductContentFile> makeGen2GameFile(const json::Object& item, const std::string& path,
                                                     const std::vector<Gen2Chunk>& chunks, std::string_view kind,
                                                     const Gen2ItemFlags& flags,
                                                     const fundamentals::Optional<std::string>& containerMd5) {
  auto file = std::make_unique<File>(path, gen2FileMd5(item, chunks, kind));
  file->sha256 = gen2FileSha256(item, chunks);
  file->attributes = {flags.executable, flags.hidden};
  setGen2SfcReference(*file, item, containerMd5);
  addGen2Chunks(*file, chunks);
  return file;
}

std::unique_ptr<ProductContentFile> gen2DepotFile(const json::Object& item,
                                                  const std::vector<SupportInfo>& supportCommands,
                                                  const fundamentals::Optional<std::string>& containerMd5,
                                                  ProductContentFileType type) {
  verifyFieldNotNull("File object", item, "path");
  const auto path = checkedInstallPath(item.get<std::string>("path", "File object"));
  const auto chunks = gen2Chunks(item, "File object");
  const auto flags = gen2ItemFlags(item);
  const auto kind = description(type);
  if (flags.support) {
    if (const auto* command = matchingSupportCommand(supportCommands, path)) {
      if (path.empty()) throw ManifestParsingError("Path is empty for executable support file.");
      auto file = std::make_unique<ExecutableSupportFile>(path, gen2FileMd5(item, chunks, kind), command->arguments);
      file->sha256 = gen2FileSha256(item, chunks);
      file->attributes = {true, flags.hidden};
      setGen2SfcReference(*file, item, containerMd5);
      addGen2Chunks(*file, chunks);
      return file;
    }
    return makeGen2GameFile<SupportFile>(item, path, chunks, kind, flags, containerMd5);
  }
  if (type == ProductContentFileType::Dependency) {
    return makeGen2GameFile<DependencyFile>(item, path, chunks, kind, flags, containerMd5);
  }
  return makeGen2GameFile<GameFile>(item, path, chunks, kind, flags, containerMd5);
}

std::unique_ptr<ProductContentFile> gen2DiffPatch(const json::Object& item,
                                                  const fundamentals::Optional<std::string>& containerMd5,
                                                  const fundamentals::Optional<DiffPatchAlgorithm>& algorithm) {
  if (!algorithm) throw fundamentals::BadOptionalAccess();
  for (const char* key : {"md5_source", "path_source", "md5_target", "path_target"}) {
    verifyFieldNotNull("Diff patch file object", item, key);
  }
  const auto chunks = gen2Chunks(item, "Diff patch file object");
  const auto md5 = gen2FileMd5(item, chunks, "Diff patch");
  auto patch = std::make_unique<DiffPatchFile>(md5, md5, checkedInstallPath(item.get<std::string>("path_source")),
                                               checkedInstallPath(item.get<std::string>("path_target")),
                                               item.get<std::string>("md5_target"), *algorithm);
  patch->sourceFileHash = item.get<std::string>("md5_source");
  patch->sha256 = gen2FileSha256(item, chunks);
  setGen2SfcReference(*patch, item, containerMd5);
  addGen2Chunks(*patch, chunks);
  return patch;
}

std::unique_ptr<ProductContentFile> gen2Directory(const json::Object& item, ProductContentFileType type) {
  verifyFieldNotNull("Directory object", item, "path");
  auto path = checkedInstallPath(item.get<std::string>("path", "Directory object"));
  if (type == ProductContentFileType::Dependency) return std::make_unique<DependencyDirectory>(std::move(path));
  if (gen2ItemFlags(item).support) return std::make_unique<SupportDirectory>(std::move(path));
  return std::make_unique<GameDirectory>(std::move(path));
}

std::unique_ptr<ProductContentFile> gen2Link(const json::Object& item, ProductContentFileType type) {
  if (type == ProductContentFileType::Dependency) {
    throw ManifestParsingError("Symbolic links in dependencies are not supported. File: " + item.stringify());
  }
  if (gen2ItemFlags(item).support) {
    throw ManifestParsingError("Symbolic links in support files are not supported. File: " + item.stringify());
  }
  verifyFieldNotNull("Symlink object", item, "path");
  verifyFieldNotNull("Symlink object", item, "target");
  auto path = checkedInstallPath(item.get<std::string>("path", "Symlink object"));
  auto target = item.get<std::string>("target", "Symlink object");
  checkLinkTarget(path, target);
  return std::make_unique<SymbolicLink>(std::move(path), std::move(target));
}

}  // namespace

std::string description(ProductContentFileType type) {
  switch (type) {
    case ProductContentFileType::Game:
      return "Game";
    case ProductContentFileType::Dependency:
      return "Dependency";
    case ProductContentFileType::DiffPatch:
      return "Diff patch";
  }
  throw std::logic_error("Unrecognized ExpectedProductContentFileType: " + std::to_string(static_cast<int>(type)));
}

std::unique_ptr<SmallFilesContainer> extractSmallFilesContainer(const json::Object& depot, bool containsDiffPatches,
                                                                fundamentals::Optional<std::string>& md5) {
  verifyFieldNotNull("Depot object", depot, "smallFilesContainer");
  try {
    const auto object = depot.get<json::Object>("smallFilesContainer", "Depot object");
    const auto chunks = gen2Chunks(object, "SmallFilesContainer");
    md5 = gen2FileMd5(object, chunks, "SmallFilesContainer");
    auto container = std::make_unique<SmallFilesContainer>(*md5, *md5, containsDiffPatches);
    container->sha256 = gen2FileSha256(object, chunks);
    addGen2Chunks(*container, chunks);
    return container;
  } catch (const ContentSystemError&) {
    throw;
  } catch (const std::exception& cause) {
    throw ManifestParsingError("SmallFilesContainer depot file entry failed parsing: " + depot.stringify(), cause);
  }
}

std::unique_ptr<ProductContentFile> toProductContentFile(
    const json::Object& item, const std::vector<SupportInfo>& supportCommands,
    const fundamentals::Optional<std::string>& smallFilesContainerMd5, ProductContentFileType type,
    const fundamentals::Optional<DiffPatchAlgorithm>& algorithm) {
  const auto kind = description(type);
  verifyFieldNotNull("File object", item, "type");
  try {
    const auto itemType = item.get<std::string>("type", "File object");
    if (type == ProductContentFileType::DiffPatch && itemType != "DepotDiff") {
      throw ManifestParsingError("Diff patch depot contains non-diff-patch files: " + item.stringify());
    }
    if (itemType == "DepotFile") return gen2DepotFile(item, supportCommands, smallFilesContainerMd5, type);
    if (itemType == "DepotDiff") return gen2DiffPatch(item, smallFilesContainerMd5, algorithm);
    if (itemType == "DepotDirectory") return gen2Directory(item, type);
    if (itemType == "DepotLink") return gen2Link(item, type);
    throw ManifestParsingError("Failed to determine the supplied type of ProductContentFile. File: " +
                               item.stringify());
  } catch (const ContentSystemError&) {
    throw;
  } catch (const fundamentals::BadOptionalAccess&) {
    throw;
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError(fmt::format("{} depot file entry failed parsing: {}", kind, item.stringify()), cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError(fmt::format("{} depot file entry failed parsing: {}", kind, item.stringify()), cause);
  }
}

}  // namespace generation2
}  // namespace tavrel::content_system_base

namespace tavrel::content_system_base {

ZarnSuppliedDependency::Created ZarnSuppliedDependency::create(std::string name, const json::Object& manifest,
                                                               const fundamentals::Optional<Executable>& executable) {
  Created created{ZarnSuppliedDependency(std::move(name)), nullptr};
  auto& dependency = created.dependency;
  if (executable) {
    dependency.executablePath = executable->path;
    dependency.executableArguments = executable->arguments;
  }
  verifyFieldNotNull("Depot manifest", manifest, "depot");
  const auto depot = manifest.get<json::Object, ManifestParsingError>("depot", "Depot manifest");
  verifyFieldNotNull("Depot object", depot, "items");
  fundamentals::Optional<std::string> containerMd5;
  if (depot.has("smallFilesContainer"))
    dependency.push_back(generation2::extractSmallFilesContainer(depot, false, containerMd5));
  const auto items = depot.get<json::Array<json::Object>, ManifestParsingError>("items", "Depot object");
  for (std::size_t index = 0; index < items.size(); ++index) {
    auto file = generation2::toProductContentFile(
        items.at(index), {}, containerMd5, generation2::ProductContentFileType::Dependency, fundamentals::nullopt);
    if (!created.baseFile && dynamic_cast<const SupportFile*>(file.get())) {
      created.baseFile = std::move(file);
    } else {
      dependency.push_back(std::move(file));
    }
  }
  // Redistributables below "__redist" are shared by every game; the store's interpreter goes by its name.
  dependency.global = !dependency.empty() && std::all_of(dependency.begin(), dependency.end(), [](const auto& file) {
    return client_base::isGlobalDependency(file->installPathFileName());
  });
  dependency.scriptInterpreter = dependency.name() == fundamentals::constants::scriptInterpreterName;
  return created;
}

}  // namespace tavrel::content_system_base
