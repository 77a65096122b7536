#include "product_modification/product_content_file_actions.h"

#include <map>
#include <set>
#include <string>

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <fmt/format.h>

#include "content_system/installed_files.h"
#include "content_system/product_contents.h"
#include "content_system/retrieved_contents.h"
#include "content_system_base/content_system_errors.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_attributes.h"
#include "file_system/file_operations.h"
#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/product_id.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/string_algorithms.h"
#include "offline_products/install_product_debug_channel.h"
#include "operating_system/file_locker.h"
#include "problem_reporter/problem_reporter.h"
#include "product_modification/contained_paths.h"
#include "service_library/logger.h"
#include "service_message_interchange/privileged_service_controller.h"
#include "service_message_interchange/privileged_service_interface.h"

namespace tavrel::product_modification {

namespace files = content_system_base;
using fundamentals::ProductId;
using offline_products::installProductDebugChannel;
using service_library::Logger;

namespace {

constexpr const char* relocationSuffix = ".relocated";

template <typename Kind>
bool isKind(const files::ProductContentFile& file) {
  return dynamic_cast<const Kind*>(&file) != nullptr;
}

std::vector<std::string> installationFolders(const Poco::Path& installPath, const Poco::Path& supportPath,
                                             const Poco::Path& extraPath) {
  return {installPath.toString(), supportPath.toString(), extraPath.toString()};
}

std::string contentsLanguageName(const content_system::ProductContents& contents) {
  if (!contents.language()) return {};
  const auto language = fundamentals::language::Language::tryFromCode(*contents.language());
  return language ? language->englishName() : *contents.language();
}

void emitMovingFiles(ProductContentFileActions& actions, float fraction) {
  emit actions.progressEvent(
      content_system::ProgressUpdate{scheduling::ProductOperationPhase::MovingFiles, fraction, 0.0f, 0.0f});
}

// The privileged service may set up the shared folders; without one the move is simply tried again.
void prepareGlobalDependencyFolders() {
  service_message_interchange::PrivilegedServiceController controller("", "");
  if (!controller.isRunning()) controller.startAsync();
  service_message_interchange::PrivilegedServiceInterface().setUpTavrelFilesAndDirectories();
}

void applyInstallAttributes(const files::GameFile& file, const file_system::Path& target) {
  if (file.isAttributeSet(files::GameFile::hiddenAttribute)) file_system::setHidden(target.string(), true);
  if (file.isAttributeSet(files::GameFile::executableAttribute) && !file_system::setExecutable(target.string())) {
    throw file_system::AttributeError(file.installPathFileName(), "Unable to set executable flag.");
  }
}

std::string installFailureMessage(const std::string& cause, const files::ProductContentFile& file,
                                  const Poco::Path& installPath) {
  return "Exception " + cause + " while installing file " + file.installPathFileName() + " at location " +
         installPath.toString();
}

// Deletes the folders a removed file leaves empty, up to the game folder or the support root.
void deleteEmptiedParents(const std::string& removed, const Poco::Path& installPath, const Poco::Path& supportPath) {
  try {
    const file_system::Path stopAtGame(installPath.toString());
    const file_system::Path stopAtSupport(supportPath.toString());
    file_system::Path folder = file_system::Path(removed).parent();
    while (!(folder == stopAtGame) && !(folder == stopAtSupport) && !(folder.parent() == folder)) {
      try {
        if (file_system::directoryExists(folder) && file_system::isDirectoryEmpty(folder)) {
          file_system::deleteDirectory(folder, true);
        }
      } catch (const std::exception& error) {
        Logger::Warning("Could not delete empty parent folder '{}' for removed file '{}': {}", folder.string(), removed,
                        error.what());
        return;
      }
      folder = folder.parent();
    }
  } catch (const Poco::Exception& error) {
    Logger::Warning("Could not delete directory for removed file '{}'. {}", removed, error.displayText());
  }
}

}  // namespace

void verifyUnlock(operating_system::FileLocker& locker, const Poco::Path& path) {
  const auto text = path.toString();
  if (file_system::pathExists(text) && locker.isLocked(text)) locker.unlock(text);
}

void verifyMove(operating_system::FileLocker& locker, const file_system::Path& source,
                const file_system::Path& target) {
  verifyUnlock(locker, Poco::Path(source.string()));
  verifyUnlock(locker, Poco::Path(target.string()));
  file_system::moveFileOrDirectory(source, target);
}

void verifyCopy(operating_system::FileLocker& locker, const file_system::Path& source,
                const file_system::Path& target) {
  verifyUnlock(locker, Poco::Path(source.string()));
  verifyUnlock(locker, Poco::Path(target.string()));
  file_system::copyFileOrDirectory(source, target);
}

void removeSmallFileContainers(const content_system::ProductContents& contents, const Poco::Path& downloadFolder) {
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) {
      if (!isKind<files::SmallFilesContainer>(*file)) continue;
      try {
        file_system::deleteFile(file_system::Path(
            content_system::pathForDownloadedFile(downloadFolder.toString(), contents.productId(), *file)));
      } catch (const std::exception& error) {
        throw files::DiskAccessError("Could not remove SmallFilesContainer " + file->installPathFileName(),
                                     file_system::determineDeviceName(downloadFolder.toString()), error);
      }
    }
  }
}

void ProductContentFileActions::executeInstall(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                                               const Poco::Path& supportPath, const Poco::Path& extraPath,
                                               const content_system::ProductContents& contents,
                                               operating_system::FileLocker& locker,
                                               const fundamentals::PauseSignal& pause) {
  internals::checkContentsPaths(installPath.toString(), supportPath.toString(), extraPath.toString(), contents);
  std::uint64_t counter = 0;
  const std::uint64_t total = contents.filesCount();
  for (const auto& file : contents.baseFiles()) {
    executeContentFile(downloadFolder, installPath, supportPath, extraPath, contents, locker, pause, file.get(),
                       ProductId::Empty, counter, total, false);
  }
  for (const auto& [dlcId, dlcFiles] : contents.dlcs()) {
    for (const auto& file : dlcFiles) {
      executeContentFile(downloadFolder, installPath, supportPath, extraPath, contents, locker, pause, file.get(),
                         dlcId, counter, total, false);
    }
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency) {
      executeContentFile(downloadFolder, installPath, supportPath, extraPath, contents, locker, pause, file.get(),
                         ProductId::Empty, counter, total, dependency.isGlobal());
    }
  }

  const auto downloadText = downloadFolder.toString();
  if (downloadText == installPath.toString()) {
    removeSmallFileContainers(contents, downloadFolder);
  } else if (downloadText != extraPath.toString()) {
    try {
      const file_system::Path folder(downloadText);
      if (file_system::directoryExists(folder)) file_system::deleteDirectory(folder, false);
    } catch (const std::exception& error) {
      throw files::DiskAccessError("Could not remove directory " + downloadText,
                                   file_system::determineDeviceName(downloadText), error);
    }
  }
  emitMovingFiles(*this, 1.0f);
}

void ProductContentFileActions::executeContentFile(
    const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
    const Poco::Path& extraPath, const content_system::ProductContents& contents, operating_system::FileLocker& locker,
    const fundamentals::PauseSignal& pause, const content_system_base::ProductContentFile* file,
    const fundamentals::ProductId& productId, std::uint64_t& counter, std::uint64_t total, bool global) {
  const ProductId& owner = productId == ProductId::Empty ? contents.productId() : productId;
  fundamentals::waitWhenPaused(pause);
  if (file == nullptr) throw error_handling::TracedError("Unknown product content file. Would have installed to: ");
  try {
    const file_system::Path target(content_system::pathForInstalledFile(installPath.toString(), supportPath.toString(),
                                                                        extraPath.toString(), owner, *file, global));
    if (isKind<files::GameDirectory>(*file)) {
      file_system::createDirectory(target);
    } else if (const auto* link = dynamic_cast<const files::SymbolicLink*>(file)) {
      internals::checkLinkTarget(installPath.toString(), link->installPathFileName(), link->target());
      const auto linkPath =
          content_system::joinInsideFolder(installPath.toString(), link->installPathFileName(), "game folder");
      file_system::createSymlink(linkPath, link->target());
    } else if (isKind<files::ExtraFile>(*file)) {
      verifyMove(
          locker,
          file_system::Path(content_system::pathForDownloadedFile(downloadFolder.toString(), ProductId::Empty, *file)),
          target);
    } else if (const auto* gameFile = dynamic_cast<const files::GameFile*>(file)) {
      const auto source = [&] {
        return file_system::Path(content_system::pathForDownloadedFile(downloadFolder.toString(), owner, *file));
      };
      try {
        verifyMove(locker, source(), target);
      } catch (const file_system::DirectoryError& error) {
        if (!global) throw;
        Logger::Warning(
            "Failed to create directory for global dependency: {}. Will attempt to fix directory permissions.",
            error.message());
        prepareGlobalDependencyFolders();
        verifyMove(locker, source(), target);
      }
      applyInstallAttributes(*gameFile, target);
    } else if (isKind<files::SmallFilesContainer>(*file)) {
      Logger::ChannelInfo(installProductDebugChannel, "Skipping move for 'SmallFilesContainer' file: '{}'.",
                          file->installPathFileName());
    } else if (isKind<files::DiffPatchFile>(*file)) {
      Logger::ChannelInfo(installProductDebugChannel, "Skipping move for 'DiffPatchFile' file: '{}' ({}).",
                          file->installPathFileName(), file->md5());
    } else {
      throw error_handling::TracedError("Unknown product content file. Would have installed to: " +
                                        file->installPathFileName());
    }
  } catch (const file_system::SymbolicLinkError& error) {
    problem_reporter::legacy::ProblemReporter::Instance().failedCreatingSymbolicLink(
        file->installPathFileName(), contents.buildId(), contentsLanguageName(contents));
    throw files::DiskAccessError(installFailureMessage(error.message(), *file, installPath),
                                 file_system::determineDeviceName(installPath.toString()), error);
  } catch (const Poco::Exception& error) {
    throw files::DiskAccessError(installFailureMessage(error.displayText(), *file, installPath),
                                 file_system::determineDeviceName(installPath.toString()), error);
  }
  ++counter;
  emitMovingFiles(*this, static_cast<float>(counter) / static_cast<float>(total));
}

void ProductContentFileActions::executeUpdate(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                                              const Poco::Path& supportPath, const Poco::Path& extraPath,
                                              const content_system::RetrievedContents& retrieved,
                                              const content_system::ProductContents& installed,
                                              operating_system::FileLocker& locker,
                                              const fundamentals::PauseSignal& pause, bool reinstallDependencies) {
  for (const auto* contents : {&retrieved.downloadedContents, &retrieved.targetContents, &installed}) {
    internals::checkContentsPaths(installPath.toString(), supportPath.toString(), extraPath.toString(), *contents);
  }
  if (!reinstallDependencies) relocateFiles(installPath, retrieved.targetContents, installed, locker);
  deleteUnneededFiles(installPath, supportPath, extraPath, retrieved, installed, locker);
  Logger::Debug("Executing install procedure during update");
  executeInstall(downloadFolder, installPath, supportPath, extraPath, retrieved.downloadedContents, locker, pause);
}

void ProductContentFileActions::relocateFiles(const Poco::Path& installPath,
                                              const content_system::ProductContents& target,
                                              const content_system::ProductContents& installed,
                                              operating_system::FileLocker& locker) {
  struct Relocation {
    std::set<std::string> targets;
    bool keep = false;
  };
  Logger::Info("Checking for files to relocate.");
  std::map<std::string, std::set<std::string>> pathsByMd5;
  std::map<std::string, Relocation> relocations;
  {
    fundamentals::ScopeTimer timer("Determining Relocated Files");
    // Directories and links carry no content to carry over (a directory's hash only names its path).
    const auto forEachNonSupportFile = [](const content_system::ProductContents& contents, const auto& function) {
      for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
        for (const auto& file : *entry->second) {
          if (isKind<files::PhysicalFile>(*file) && !isKind<files::SupportFile>(*file)) function(*file);
        }
      }
    };
    forEachNonSupportFile(target, [&](const files::ProductContentFile& file) {
      pathsByMd5[file.md5()].insert(file.installPathFileName());
    });
    forEachNonSupportFile(installed, [&](const files::ProductContentFile& file) {
      const auto found = pathsByMd5.find(file.md5());
      if (found == pathsByMd5.end()) return;
      const auto size = found->second.size();
      found->second.erase(file.installPathFileName());
      relocations[file.installPathFileName()].keep = found->second.size() < size;
    });
    forEachNonSupportFile(installed, [&](const files::ProductContentFile& file) {
      const auto found = pathsByMd5.find(file.md5());
      if (found == pathsByMd5.end()) return;
      if (!found->second.empty()) relocations[file.installPathFileName()].targets = found->second;
      pathsByMd5.erase(found);
    });
    std::erase_if(relocations, [](const auto& entry) { return entry.second.targets.empty(); });
  }

  Logger::Info("Relocating {} files.", relocations.size());
  fundamentals::ScopeTimer timer("Relocating Files");
  const auto game = installPath.toString();
  const internals::ContainedFolders gameFolder({game});
  const auto inGame = [&](const std::string& relative) {
    const auto path = content_system::joinInsideFolder(game, relative, "game folder");
    gameFolder.check(path);
    return file_system::Path(path);
  };
  for (const auto& [relative, relocation] : relocations) {
    const auto source = inGame(relative);
    std::size_t remaining = relocation.targets.size();
    for (const auto& targetPath : relocation.targets) {
      const auto temporary = inGame(targetPath + relocationSuffix);
      if (--remaining > 0 || relocation.keep) {
        verifyCopy(locker, source, temporary);
      } else {
        verifyMove(locker, source, temporary);
      }
    }
  }
  for (const auto& [relative, relocation] : relocations) {
    for (const auto& targetPath : relocation.targets) {
      verifyMove(locker, inGame(targetPath + relocationSuffix), inGame(targetPath));
    }
  }
}

void ProductContentFileActions::deleteUnneededFiles(const Poco::Path& installPath, const Poco::Path& supportPath,
                                                    const Poco::Path& extraPath,
                                                    const content_system::RetrievedContents& retrieved,
                                                    const content_system::ProductContents& installed,
                                                    operating_system::FileLocker& locker) {
  const auto unneeded =
      content_system::unneededFiles(installPath.toString(), supportPath.toString(), extraPath.toString(), installed,
                                    retrieved.downloadedContents, retrieved.targetContents);
  Logger::Debug("Unneeded files: '{}'", fundamentals::string_algorithms::join(
                                            std::vector<std::string>(unneeded.begin(), unneeded.end()), "', '"));
  const auto& game = retrieved.downloadedContents.productId();
  const internals::ContainedFolders folders(installationFolders(installPath, supportPath, extraPath));
  for (const auto& path : unneeded) {
    try {
      folders.check(path);
      Logger::ChannelInfo(installProductDebugChannel,
                          "Attempting to unlock unneeded file {} to delete it during update of game {}.", path, game);
      verifyUnlock(locker, Poco::Path(path));
      Logger::ChannelInfo(installProductDebugChannel, "Attempting to delete {} during update of game {}.", path, game);
      if (!file_system::deleteFileOrDirectory(file_system::Path(path), false)) {
        Logger::Warning("Could not delete {} during update of game {}.", path, game);
        continue;
      }
      deleteEmptiedParents(path, installPath, supportPath);
    } catch (const std::exception& error) {
      Logger::Error("Failed to remove file, '{}', during update. {}", path, error.what());
    }
  }
}

}  // namespace tavrel::product_modification
