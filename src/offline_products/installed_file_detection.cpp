#include "offline_products/installed_file_detection.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include <Poco/Exception.h>

#include "content_system/installed_files.h"
#include "content_system/product_contents.h"
#include "content_system/product_retrieval.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/product_id.h"
#include "hashing/hashing.h"
#include "offline_products/file_hash_db.h"
#include "offline_products/install_product_debug_channel.h"
#include "service_library/logger.h"

namespace tavrel::offline_products {

namespace files = content_system_base;
using fundamentals::ProductId;
using service_library::Logger;

namespace {

struct DetectionFolders {
  const std::string& game;
  const std::string& support;
  const std::string& global;
};

std::string hashDbFileName(const ProductId& productId) { return "zarngame-" + productId.str() + ".hashdb"; }

FileHashDb hashDbOf(const std::string& gameFolder, const ProductId& productId, bool ignoreHashDbs) {
  FileHashDb table;
  if (ignoreHashDbs) return table;
  const auto path = std::filesystem::path(gameFolder) / "Contents" / "Resources" / hashDbFileName(productId);
  std::error_code error;
  if (std::filesystem::exists(path, error)) table.import(path.string());
  return table;
}

// The MD5 from the table when it lists the file, else the file's own.
std::string md5Of(const std::string& location, const std::string& baseFolder, const FileHashDb& table,
                  const fundamentals::AbortSignal& abort) {
  const auto relative = std::filesystem::path(location).lexically_relative(baseFolder).generic_string();
  if (auto hash = table.fileHash(relative)) {
    Logger::ChannelInfo(installProductDebugChannel, "Found matching hash for file '{}' in hashDB.", location);
    return *hash;
  }
  return hashing::md5FileHasher(file_system::Path(location), abort);
}

// The detected copy of a physical listed file; null when the file's size cannot be read.
std::unique_ptr<files::PhysicalFile> detectPhysicalFile(const files::ProductContentFile& listed,
                                                        const std::string& location, const std::string& baseFolder,
                                                        const FileHashDb& table, bool global,
                                                        const fundamentals::AbortSignal& abort) {
  const auto& path = listed.installPathFileName();
  const auto computed = [&] { return hashing::md5FileHasher(file_system::Path(location), abort); };
  std::unique_ptr<files::PhysicalFile> detected;
  if (dynamic_cast<const files::DependencyFile*>(&listed)) {
    auto file = std::make_unique<files::DependencyFile>(path, md5Of(location, baseFolder, table, abort));
    if (global) file->sha256 = hashing::sha256FileHasher(file_system::Path(location), abort);
    detected = std::move(file);
  } else if (const auto* executable = dynamic_cast<const files::ExecutableSupportFile*>(&listed)) {
    auto file = std::make_unique<files::ExecutableSupportFile>(path, computed(), executable->arguments());
    file->attributes.hidden = executable->attributes.hidden;
    detected = std::move(file);
  } else if (dynamic_cast<const files::SupportFile*>(&listed)) {
    detected = std::make_unique<files::SupportFile>(path, computed());
  } else if (dynamic_cast<const files::GameFile*>(&listed)) {
    detected = std::make_unique<files::GameFile>(path, md5Of(location, baseFolder, table, abort));
  } else if (dynamic_cast<const files::SmallFilesContainer*>(&listed)) {
    detected = std::make_unique<files::SmallFilesContainer>(path, md5Of(location, baseFolder, table, abort), false);
  } else {
    throw error_handling::TracedError("Unsupported file type: " + path);
  }
  const auto size = file_system::fileSize(file_system::Path(location));
  if (!size) return nullptr;
  if (*size > 0) detected->addChunk("", "", *size, detected->md5(), *size, 0, 0);
  return detected;
}

std::unique_ptr<files::ProductContentFile> detectDirectory(const files::ProductContentFile& listed) {
  const auto& path = listed.installPathFileName();
  if (dynamic_cast<const files::SupportDirectory*>(&listed)) return std::make_unique<files::SupportDirectory>(path);
  if (dynamic_cast<const files::DependencyDirectory*>(&listed)) {
    return std::make_unique<files::DependencyDirectory>(path);
  }
  return std::make_unique<files::GameDirectory>(path);
}

std::unique_ptr<files::ProductContentFile> detectFile(const DetectionFolders& folders, const ProductId& productId,
                                                      const files::ProductContentFile& listed, const FileHashDb& table,
                                                      bool global, const fundamentals::AbortSignal& abort) {
  const auto location =
      content_system::pathForInstalledFile(folders.game, folders.support, folders.global, productId, listed, global);
  try {
    const auto status = std::filesystem::status(location);
    if (!std::filesystem::exists(status)) return nullptr;
    if (dynamic_cast<const files::SymbolicLink*>(&listed)) return nullptr;
    if (dynamic_cast<const files::GameDirectory*>(&listed)) {
      return std::filesystem::is_directory(status) ? detectDirectory(listed) : nullptr;
    }
    const bool physical = dynamic_cast<const files::PhysicalFile*>(&listed) != nullptr;
    if (physical && !std::filesystem::is_regular_file(status)) return nullptr;
    return detectPhysicalFile(listed, location, global ? folders.global : folders.game, table, global, abort);
  } catch (const error_handling::TracedError&) {
    throw;
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError(
        fmt::format("Error while detecting installed files for {}. File: '{}'.", productId.str(), location), error);
  } catch (const std::filesystem::filesystem_error& error) {
    throw error_handling::TracedError(
        fmt::format("Error while detecting installed files for {}. File: '{}'.", productId.str(), location), error);
  }
}

content_system::ProductContents emptyLike(const content_system::ProductContents& listed) {
  content_system::ProductContents contents(listed.productId(), listed.buildId(), listed.generation(),
                                           listed.language());
  contents.setVersionName(listed.versionName());
  return contents;
}

// Waits out a pause; true when the work must stop.
bool stopRequested(const fundamentals::PauseSignal& pause, const fundamentals::AbortSignal& abort) {
  fundamentals::waitWhenPaused(pause, abort);
  return static_cast<bool>(abort);
}

}  // namespace

content_system::ProductContents detectInstalledFiles(const std::string& gameFolder, const std::string& supportFolder,
                                                     const std::string& globalFolder,
                                                     const content_system::ProductContents& listed,
                                                     const fundamentals::AbortSignal& abort,
                                                     const fundamentals::PauseSignal& pause, bool ignoreHashDbs) {
  const DetectionFolders folders{gameFolder, supportFolder, globalFolder};
  const auto& productId = listed.productId();
  auto result = emptyLike(listed);
  const auto baseTable = hashDbOf(gameFolder, productId, ignoreHashDbs);

  for (const auto& file : listed.baseFiles()) {
    if (stopRequested(pause, abort)) return emptyLike(listed);
    if (auto detected = detectFile(folders, productId, *file, baseTable, false, abort)) {
      Logger::ChannelInfo(installProductDebugChannel, "Detected installed file '{}'.", detected->installPathFileName());
      result.addGameContent(productId, std::move(detected));
    }
  }
  for (const auto& [dlcId, dlcFiles] : listed.dlcs()) {
    const auto dlcTable = hashDbOf(gameFolder, dlcId, ignoreHashDbs);
    for (const auto& file : dlcFiles) {
      if (stopRequested(pause, abort)) return emptyLike(listed);
      if (auto detected = detectFile(folders, dlcId, *file, dlcTable, false, abort)) {
        Logger::ChannelInfo(installProductDebugChannel, "Detected installed DLC file '{}'.",
                            detected->installPathFileName());
        result.addGameContent(dlcId, std::move(detected));
      }
    }
  }
  for (const auto& dependency : listed.dependencies()) {
    files::ZarnSuppliedDependency* added = nullptr;
    for (const auto& file : dependency) {
      if (stopRequested(pause, abort)) return emptyLike(listed);
      auto detected = detectFile(folders, productId, *file, baseTable, dependency.isGlobal(), abort);
      if (!detected) continue;
      Logger::ChannelInfo(installProductDebugChannel, "Detected installed dependency file '{}'.",
                          detected->installPathFileName());
      if (!added) {
        auto& copy = result.dependencies().emplace_back(dependency.name());
        copy.executablePath = dependency.executablePath;
        copy.executableArguments = dependency.executableArguments;
        copy.global = dependency.global;
        copy.scriptInterpreter = dependency.scriptInterpreter;
        added = &copy;
      }
      added->push_back(std::move(detected));
    }
  }

  result.removeOverriddenFiles(abort);
  if (abort) return emptyLike(listed);
  if (result.containsDuplicates(abort)) {
    throw content_system::ProductContentsConsistencyError(
        "tavrel::offline_products::detectInstalledFiles: Detected duplicate file for product " + productId.str());
  }
  if (abort) return emptyLike(listed);
  Logger::Info("Scanning product {} directory found {} files", productId.str(), result.filesCount());
  return result;
}

SingleProductImport::SingleProductImport(http::AuthenticatedRequestSender& sender,
                                         const fundamentals::AbortSignal& abort)
    : sender_(sender), abort_(abort) {}

bool SingleProductImport::verifyLocation(const std::string& location, const ProductId& productId,
                                         const fundamentals::language::Language& language,
                                         fundamentals::Optional<std::uint64_t>& buildId,
                                         content_system_base::AdvancedAccessRetrieverInterface& access) {
  constexpr std::size_t enoughFiles = 5;
  constexpr auto timeLimit = std::chrono::seconds(60);
  const auto listing = content_system::ProductRetrieval::productListing(productId, abort_, language, sender_, access);
  const auto start = std::chrono::steady_clock::now();
  std::size_t count = 0;
  try {
    for (auto list = listing.cbegin(); list != listing.cend() && count < enoughFiles; ++list) {
      for (const auto& file : *list->second) {
        if (abort_) break;
        if (std::chrono::steady_clock::now() - start >= timeLimit) {
          throw error_handling::TracedError("Import single game file-name check timed-out.");
        }
        const auto path =
            content_system::pathForInstalledFile(location, location, "", listing.productId(), *file, false);
        if (std::filesystem::exists(path)) ++count;
        if (count >= enoughFiles) break;
      }
    }
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError("Single game import failed. Suspect a filesystem access problem.", error);
  } catch (const std::filesystem::filesystem_error& error) {
    throw error_handling::TracedError("Single game import failed. Suspect a filesystem access problem.", error);
  }
  if (abort_ || count < enoughFiles) return false;
  buildId = listing.buildId();
  return true;
}

}  // namespace tavrel::offline_products
