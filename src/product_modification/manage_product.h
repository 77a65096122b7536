#pragma once
// The single entry of the install queue for putting a product on disk and taking it off:
// `ManageProduct` frames a request (log lines, progress, quarantine release) and
// `ProductContentsInstaller` runs its steps: lock the downloaded files, move them into place
// (update: DLC uninstallers first, then relocation and clean-up), run the installers, and for an
// update give the game folder the name the build wants. Everything runs on the caller's thread;
// progress reaches the caller's slots synchronously.
//
//   ManageProduct manage;
//   QObject::connect(&manage, &ManageProduct::progressEvent, &queue, &Queue::onProgress, Qt::DirectConnection);
//   manage.install(downloads, gameFolder, supportRoot, extras, globals, retrieved, pause);
//   manage.update(downloads, gameFolder, supportRoot, extras, globals, retrieved, installed, pause, false, manifest);
//   manage.uninstall(productId, gameFolder, downloads, supportRoot / productId);
//
// Nothing is rolled back: a failure leaves earlier files moved and later ones downloaded. What
// the build names is checked first: a path leaving its folder, a link out of the game folder or
// a folder name that is not one name stops the request before anything moves. An uninstall
// refuses a game folder that is empty or relative and a support folder that is not the
// product's own before it deletes anything.

#include <QObject>

#include "content_system/progress_update.h"
#include "fundamentals/optional.h"

namespace Poco {
class Path;
}

namespace tavrel::fundamentals {
class PauseSignal;
class ProductId;
}  // namespace tavrel::fundamentals

namespace tavrel::operating_system {
class FileLocker;
}

namespace tavrel::content_system {
class ProductContents;
struct RetrievedContents;
struct RepositoryManifest;
}  // namespace tavrel::content_system

namespace tavrel::product_modification {

class ManageProduct : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  void install(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
               const Poco::Path& extraPath, const Poco::Path& globalDependencyPath,
               const content_system::RetrievedContents& retrieved, const fundamentals::PauseSignal& pause);
  void update(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
              const Poco::Path& extraPath, const Poco::Path& globalDependencyPath,
              const content_system::RetrievedContents& retrieved, const content_system::ProductContents& installed,
              const fundamentals::PauseSignal& pause, bool reinstallDependencies,
              const content_system::RepositoryManifest& manifest);
  // `supportPath` is the product's own support folder: it is deleted as a whole.
  void uninstall(const fundamentals::ProductId& productId, const Poco::Path& installPath,
                 const fundamentals::Optional<Poco::Path>& downloadFolder, const Poco::Path& supportPath);

signals:
  void progressEvent(const content_system::ProgressUpdate& update);
};

class ProductContentsInstaller : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  void install(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
               const Poco::Path& extraPath, const Poco::Path& globalDependencyPath,
               const content_system::RetrievedContents& retrieved, const fundamentals::PauseSignal& pause);
  void update(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
              const Poco::Path& extraPath, const Poco::Path& globalDependencyPath,
              const content_system::RetrievedContents& retrieved, const content_system::ProductContents& installed,
              const fundamentals::PauseSignal& pause, bool reinstallDependencies,
              const content_system::RepositoryManifest& manifest);
  void uninstall(const fundamentals::ProductId& productId, const Poco::Path& installPath,
                 const fundamentals::Optional<Poco::Path>& downloadFolder, const Poco::Path& supportPath);

signals:
  void progressEvent(const content_system::ProgressUpdate& update);
};

// Locks (waiting as long as another holder keeps them) the downloaded game files of the base and
// DLCs under their own ids, and those of the dependencies under the contents' id.
void lockDownloadedFiles(const Poco::Path& downloadFolder, operating_system::FileLocker& locker,
                         const content_system::ProductContents& contents);

}  // namespace tavrel::product_modification
