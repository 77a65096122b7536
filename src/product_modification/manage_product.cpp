#include "product_modification/manage_product.h"

#include <filesystem>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <fmt/format.h>

#include "content_system/installed_files.h"
#include "content_system/product_contents.h"
#include "content_system/retrieved_contents.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_operations.h"
#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/product_id.h"
#include "fundamentals/scope_executor.h"
#include "fundamentals/string_algorithms.h"
#include "operating_system/file_locker.h"
#include "product_management/product_settings.h"
#include "product_modification/contained_paths.h"
#include "product_modification/product_content_file_actions.h"
#include "product_modification/product_content_file_installer.h"
#include "product_modification/quarantine_manager.h"
#include "service_library/logger.h"

namespace tavrel::product_modification {

namespace files = content_system_base;
using fundamentals::ProductId;
using scheduling::ProductOperationPhase;
using service_library::Logger;

namespace {

template <typename Emitter>
void emitPhase(Emitter& emitter, ProductOperationPhase phase, float fraction) {
  emit emitter.progressEvent(content_system::ProgressUpdate{phase, fraction, 0.0f, 0.0f});
}

// Everything a request will touch is checked before the first file moves.
void checkRequestPaths(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& extraPath,
                       const std::vector<const content_system::ProductContents*>& contents) {
  for (const auto* part : contents) {
    internals::checkContentsPaths(installPath.toString(), supportPath.toString(), extraPath.toString(), *part);
  }
}

std::string lockPathOf(const Poco::Path& downloadFolder, const ProductId& productId,
                       const files::ProductContentFile& file) {
  return content_system::pathForDownloadedFile(downloadFolder.toString(), productId, file);
}

void lockInstalledGameFiles(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& extraPath,
                            const content_system::ProductContents& installed, operating_system::FileLocker& locker) {
  const auto lockFiles = [&](const files::ProductContentFiles& list, const ProductId& productId, bool global) {
    for (const auto& file : list) {
      if (!dynamic_cast<const files::GameFile*>(file.get())) continue;
      locker.lock(content_system::pathForInstalledFile(installPath.toString(), supportPath.toString(),
                                                       extraPath.toString(), productId, *file, global),
                  0);
    }
  };
  lockFiles(installed.baseFiles(), installed.productId(), false);
  for (const auto& [dlcId, list] : installed.dlcs()) lockFiles(list, dlcId, false);
  for (const auto& dependency : installed.dependencies()) {
    lockFiles(dependency, installed.productId(), dependency.isGlobal());
  }
}

void recreateEmptyDirectories(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& extraPath,
                              const content_system::ProductContents& target) {
  Logger::Debug("Recreating empty directories that are under content system");
  for (auto entry = target.cbegin(); entry != target.cend(); ++entry) {
    for (const auto& file : *entry->second) {
      if (!dynamic_cast<const files::GameDirectory*>(file.get())) continue;
      const file_system::Path path(content_system::pathForInstalledFile(
          installPath.toString(), supportPath.toString(), extraPath.toString(), target.productId(), *file, false));
      if (!file_system::fileOrDirectoryExists(path)) file_system::createDirectory(path);
    }
  }
}

void renameGameFolder(const Poco::Path& installPath, const content_system::RepositoryManifest& manifest) {
  if (manifest.installDirectory.empty()) {
    Logger::Warning("Game manifest's install directory name is empty");
    return;
  }
  const std::filesystem::path current = std::filesystem::path(installPath.toString()).lexically_normal();
  const auto folder = current.has_filename() ? current : current.parent_path();
  const auto wanted = folder.parent_path() / manifest.installDirectory;
  if (wanted != folder)
    file_system::moveFileOrDirectory(file_system::Path(folder.string()), file_system::Path(wanted.string()));
}

void deleteDownloadFolder(const ProductId& productId, const fundamentals::Optional<Poco::Path>& downloadFolder) {
  const auto text = downloadFolder ? downloadFolder->toString() : std::string();
  try {
    if (downloadFolder && !text.empty() && file_system::fileOrDirectoryExists(file_system::Path(text))) {
      file_system::deleteDirectory(file_system::Path(text), false);
      Logger::Info("Deleted download path ({}) for product '{}'.", text, productId);
    } else {
      Logger::Info("Cannot delete download directory for product '{}', because it does not exist.", productId);
    }
  } catch (const std::exception& error) {
    Logger::Warning("Error while removing download path {} for product {}. Error: {}", text, productId, error.what());
  }
}

void deleteSupportFolder(const ProductId& productId, const Poco::Path& supportPath) {
  const auto text = supportPath.toString();
  try {
    if (file_system::fileOrDirectoryExists(file_system::Path(text))) {
      file_system::deleteDirectory(file_system::Path(text), false);
      Logger::Info("Deleted support path ({}) for product '{}'.", text, productId);
    } else {
      Logger::Info("Cannot delete support directory ({}) for product '{}', because it does not exist.", text,
                   productId);
    }
  } catch (const std::exception& error) {
    Logger::Warning("Error while removing support path {} for product {}. Error: {}", text, productId, error.what());
  }
}

// Deleting whole folders on a caller's word: only an absolute game folder and the product's own
// support folder qualify.
void checkUninstallFolders(const ProductId& productId, const Poco::Path& installPath, const Poco::Path& supportPath) {
  const std::filesystem::path game(installPath.toString());
  if (installPath.toString().empty() || !game.is_absolute()) {
    throw file_system::DirectoryError(installPath.toString(),
                                      "Refusing to uninstall from a path that is not absolute.");
  }
  auto support = std::filesystem::path(supportPath.toString()).lexically_normal();
  if (!support.has_filename()) support = support.parent_path();
  if (productId.empty() || !support.is_absolute() || support.filename() != productId.str()) {
    throw error_handling::TracedError("Refusing to delete the support folder '" + supportPath.toString() +
                                      "', which is not the one of product " + productId.str() + ".");
  }
}

}  // namespace

void lockDownloadedFiles(const Poco::Path& downloadFolder, operating_system::FileLocker& locker,
                         const content_system::ProductContents& contents) {
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) {
      if (dynamic_cast<const files::GameFile*>(file.get()))
        locker.lock(lockPathOf(downloadFolder, entry->first, *file), 0);
    }
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency) {
      if (dynamic_cast<const files::GameFile*>(file.get())) {
        locker.lock(lockPathOf(downloadFolder, contents.productId(), *file), 0);
      }
    }
  }
}

void ManageProduct::install(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                            const Poco::Path& supportPath, const Poco::Path& extraPath,
                            const Poco::Path& globalDependencyPath, const content_system::RetrievedContents& retrieved,
                            const fundamentals::PauseSignal& pause) {
  const auto& target = retrieved.targetContents;
  Logger::Info("Processing installation request for product ID: {}, install path '{}', extra path '{}'.",
               target.productId(), installPath.toString(), extraPath.toString());
  ProductContentsInstaller installer;
  connect(&installer, &ProductContentsInstaller::progressEvent, this, &ManageProduct::progressEvent,
          Qt::DirectConnection);
  installer.install(downloadFolder, installPath, supportPath, extraPath, globalDependencyPath, retrieved, pause);
  emitPhase(*this, ProductOperationPhase::Finalizing, 0.0f);
  if (!installPath.toString().empty()) {
    product_management::removeOldOverlay(installPath.toString());
    releaseQuarantineAtPath(installPath.toString());
  }
  if (!extraPath.toString().empty()) {
    for (auto entry = target.cbegin(); entry != target.cend(); ++entry) {
      for (const auto& file : *entry->second) {
        if (!dynamic_cast<const files::ExtraFile*>(file.get())) continue;
        try {
          releaseQuarantineAtPath(
              content_system::joinInsideFolder(extraPath.toString(), file->installPathFileName(), "extras folder"));
        } catch (const error_handling::TracedError& error) {
          Logger::Warning("Not releasing the quarantine of an extra file: {}", error.message());
        }
      }
    }
  }
}

void ManageProduct::update(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                           const Poco::Path& supportPath, const Poco::Path& extraPath,
                           const Poco::Path& globalDependencyPath, const content_system::RetrievedContents& retrieved,
                           const content_system::ProductContents& installed, const fundamentals::PauseSignal& pause,
                           bool reinstallDependencies, const content_system::RepositoryManifest& manifest) {
  Logger::Info("Processing update request for product ID: {}, target path {}", retrieved.targetContents.productId(),
               installPath.toString());
  ProductContentsInstaller installer;
  connect(&installer, &ProductContentsInstaller::progressEvent, this, &ManageProduct::progressEvent,
          Qt::DirectConnection);
  installer.update(downloadFolder, installPath, supportPath, extraPath, globalDependencyPath, retrieved, installed,
                   pause, reinstallDependencies, manifest);
  emitPhase(*this, ProductOperationPhase::Finalizing, 0.0f);
  product_management::removeOldOverlay(installPath.toString());
  releaseQuarantineAtPath(installPath.toString());
}

void ManageProduct::uninstall(const ProductId& productId, const Poco::Path& installPath,
                              const fundamentals::Optional<Poco::Path>& downloadFolder, const Poco::Path& supportPath) {
  Logger::Info("Processing uninstaller request for product {}", productId);
  ProductContentsInstaller installer;
  connect(&installer, &ProductContentsInstaller::progressEvent, this, &ManageProduct::progressEvent,
          Qt::DirectConnection);
  installer.uninstall(productId, installPath, downloadFolder, supportPath);
}

void ProductContentsInstaller::install(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                                       const Poco::Path& supportPath, const Poco::Path& extraPath,
                                       const Poco::Path& globalDependencyPath,
                                       const content_system::RetrievedContents& retrieved,
                                       const fundamentals::PauseSignal& pause) {
  emitPhase(*this, ProductOperationPhase::MovingFiles, 0.0f);
  ProductContentFileActions actions;
  connect(&actions, &ProductContentFileActions::progressEvent, this, &ProductContentsInstaller::progressEvent,
          Qt::DirectConnection);
  operating_system::FileLocker locker;
  lockDownloadedFiles(downloadFolder, locker, retrieved.downloadedContents);
  actions.executeInstall(downloadFolder, installPath, supportPath, extraPath, retrieved.downloadedContents, locker,
                         pause);
  emitPhase(*this, ProductOperationPhase::ExecutingSetup, 0.0f);
  ProductContentFileInstaller().runInstall(installPath, supportPath, globalDependencyPath, retrieved.targetContents,
                                           retrieved.downloadedContents, pause);
}

void ProductContentsInstaller::update(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                                      const Poco::Path& supportPath, const Poco::Path& extraPath,
                                      const Poco::Path& globalDependencyPath,
                                      const content_system::RetrievedContents& retrieved,
                                      const content_system::ProductContents& installed,
                                      const fundamentals::PauseSignal& pause, bool reinstallDependencies,
                                      const content_system::RepositoryManifest& manifest) {
  if (!manifest.installDirectory.empty() && !internals::isSingleFolderName(manifest.installDirectory)) {
    throw error_handling::TracedError("The install directory '" + manifest.installDirectory +
                                      "' of the game manifest is not one folder name.");
  }
  checkRequestPaths(installPath, supportPath, extraPath,
                    {&retrieved.downloadedContents, &retrieved.targetContents, &installed});
  const auto& target = retrieved.targetContents;

  Logger::Debug("Determining DLCs to be removed during update");
  std::vector<std::string> removedDlcs;
  for (const auto& [dlcId, list] : installed.dlcs()) {
    if (!target.dlcs().contains(dlcId)) removedDlcs.push_back(dlcId.str());
  }
  ProductContentFileInstaller installer;
  if (!removedDlcs.empty()) {
    Logger::Info("{} DLC(s) of product {} were marked to uninstall: {}", removedDlcs.size(), target.productId(),
                 fundamentals::string_algorithms::join(removedDlcs, ","));
    for (const auto& dlcId : removedDlcs) {
      try {
        installer.runSpecificUninstall(installed.productId(), ProductId(dlcId), installPath, supportPath, false);
      } catch (const Poco::Exception& error) {
        Logger::Warning("Error while attempting to run DLC {} uninstaller: {}. Continuing...", dlcId,
                        error.displayText());
      } catch (const std::exception& error) {
        Logger::Warning("Error while attempting to run DLC {} uninstaller: {}. Continuing...", dlcId, error.what());
      }
    }
  }

  {
    ProductContentFileActions actions;
    connect(&actions, &ProductContentFileActions::progressEvent, this, &ProductContentsInstaller::progressEvent,
            Qt::DirectConnection);
    Logger::Debug("Locking files during update");
    operating_system::FileLocker locker;
    lockDownloadedFiles(downloadFolder, locker, retrieved.downloadedContents);
    lockInstalledGameFiles(installPath, supportPath, extraPath, installed, locker);
    actions.executeUpdate(downloadFolder, installPath, supportPath, extraPath, retrieved, installed, locker, pause,
                          reinstallDependencies);
    recreateEmptyDirectories(installPath, supportPath, extraPath, target);
    Logger::Debug("Unlocking files");
    locker.unlockAll();
  }

  Logger::Debug("Running update");
  emitPhase(*this, ProductOperationPhase::ExecutingSetup, 0.0f);
  installer.runUpdate(installPath, supportPath, globalDependencyPath, target, pause, reinstallDependencies);
  Logger::Info("ProductContentsInstaller update completed");
  renameGameFolder(installPath, manifest);
}

void ProductContentsInstaller::uninstall(const ProductId& productId, const Poco::Path& installPath,
                                         const fundamentals::Optional<Poco::Path>& downloadFolder,
                                         const Poco::Path& supportPath) {
  checkUninstallFolders(productId, installPath, supportPath);
  fundamentals::ScopeExecutor cleanUp("Delete support & download directories for " + productId.str(), [&] {
    deleteDownloadFolder(productId, downloadFolder);
    deleteSupportFolder(productId, supportPath);
  });
  ProductContentFileInstaller().runUninstall(productId, installPath);
  Logger::Info("The uninstaller for product '{}' ran successfully.", productId);
}

}  // namespace tavrel::product_modification
