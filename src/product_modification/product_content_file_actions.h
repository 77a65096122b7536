#pragma once
// The file mover of an install or update: every downloaded content file goes from the download
// folder to its place in the game folder, the support root or the extras folder (moved, never
// copied), directories and links are created, and the download folder is cleaned up. An update
// first carries installed files whose content the new build needs elsewhere (relocation) and
// deletes what the new build no longer has. Progress is reported after every file.
//
//   ProductContentFileActions actions;
//   QObject::connect(&actions, &ProductContentFileActions::progressEvent, &owner, &Owner::onProgress);
//   actions.executeInstall(downloads, gameFolder, supportRoot, extras, downloaded, locker, pause);
//
// Every move and copy first releases the request's locks on its source and target. Paths that a
// manifest or the installed-file records name stay inside their folders; links on the way are
// resolved, and anything that would land outside is refused with `TracedError`.

#include <cstdint>

#include <QObject>

#include "content_system/progress_update.h"

namespace Poco {
class Path;
}

namespace tavrel::fundamentals {
class PauseSignal;
class ProductId;
}  // namespace tavrel::fundamentals

namespace tavrel::file_system {
class Path;
}

namespace tavrel::operating_system {
class FileLocker;
}

namespace tavrel::content_system {
class ProductContents;
struct RetrievedContents;
}  // namespace tavrel::content_system

namespace tavrel::content_system_base {
class ProductContentFile;
}

namespace tavrel::product_modification {

class ProductContentFileActions : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Moves every file of `contents` (base, DLCs in id order, dependencies) into place, then
  // deletes the download folder (or, for a download made in the game folder, its small-files
  // containers) and reports the fraction 1.
  void executeInstall(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
                      const Poco::Path& extraPath, const content_system::ProductContents& contents,
                      operating_system::FileLocker& locker, const fundamentals::PauseSignal& pause);

  // One file; `productId` `ProductId::Empty` stands for the contents' product. The file's paths
  // are taken as `executeInstall` checked them.
  void executeContentFile(const Poco::Path& downloadFolder, const Poco::Path& installPath,
                          const Poco::Path& supportPath, const Poco::Path& extraPath,
                          const content_system::ProductContents& contents, operating_system::FileLocker& locker,
                          const fundamentals::PauseSignal& pause, const content_system_base::ProductContentFile* file,
                          const fundamentals::ProductId& productId, std::uint64_t& counter, std::uint64_t total,
                          bool global);

  // Relocates (unless `reinstallDependencies`), deletes unneeded files, then installs the
  // downloaded contents.
  void executeUpdate(const Poco::Path& downloadFolder, const Poco::Path& installPath, const Poco::Path& supportPath,
                     const Poco::Path& extraPath, const content_system::RetrievedContents& retrieved,
                     const content_system::ProductContents& installed, operating_system::FileLocker& locker,
                     const fundamentals::PauseSignal& pause, bool reinstallDependencies);

signals:
  void progressEvent(const content_system::ProgressUpdate& update);

private:
  void relocateFiles(const Poco::Path& installPath, const content_system::ProductContents& target,
                     const content_system::ProductContents& installed, operating_system::FileLocker& locker);
  void deleteUnneededFiles(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& extraPath,
                           const content_system::RetrievedContents& retrieved,
                           const content_system::ProductContents& installed, operating_system::FileLocker& locker);
};

// Release the locks on both paths, then move (an existing target is replaced) or copy.
void verifyMove(operating_system::FileLocker& locker, const file_system::Path& source, const file_system::Path& target);
void verifyCopy(operating_system::FileLocker& locker, const file_system::Path& source, const file_system::Path& target);
// Releases the request's lock on the path when something exists there and the lock is held.
void verifyUnlock(operating_system::FileLocker& locker, const Poco::Path& path);

// Deletes the downloaded small-files containers of the base and DLC files.
void removeSmallFileContainers(const content_system::ProductContents& contents, const Poco::Path& downloadFolder);

}  // namespace tavrel::product_modification
