#pragma once
// The programs of an installation: installers of store-supplied dependencies, the store's script
// interpreter (once for the base product, then once per DLC), the product's support installers,
// and the uninstaller of a DLC; and the removal of a game folder. Programs run one at a time to
// their end, by absolute path with each argument passed whole (no shell); exit code 0 is the only
// success.
//
//   ProductContentFileInstaller installer;
//   installer.runInstall(gameFolder, supportRoot, globals, target, downloaded, pause);
//   installer.runSpecificUninstall(baseId, dlcId, gameFolder, supportRoot, false);
//
// A program runs only when it is a regular file inside its folder, belongs to the contents (an
// uninstaller: to the installed-file records) and still has that file's MD5 when it is started;
// otherwise `ProcessError` and nothing runs. A script interpreter named in "config.json" runs
// only when that file is an absolute path to a regular file and only the user can write the
// configuration; otherwise the downloaded interpreter runs.

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>

#include "content_system/progress_update.h"

namespace Poco {
class Path;
}

namespace tavrel::fundamentals {
class PauseSignal;
class ProductId;
namespace language {
class Language;
}
}  // namespace tavrel::fundamentals

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::content_system_base {
class ProductContentFile;
}

namespace tavrel::process_launching {
struct StartInfo;
enum class SuccessRanges : std::int32_t;
}  // namespace tavrel::process_launching

namespace tavrel::product_modification {

class ProductContentFileInstaller : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Dependency installers of the downloaded contents, the script interpreter for the target
  // contents, then the support installers of the downloaded contents.
  void runInstall(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& globalDependencyPath,
                  const content_system::ProductContents& target, const content_system::ProductContents& downloaded,
                  const fundamentals::PauseSignal& pause);
  // Dependency installers only when asked (their failures are logged), then the script
  // interpreter and every support installer of the target contents.
  void runUpdate(const Poco::Path& installPath, const Poco::Path& supportPath, const Poco::Path& globalDependencyPath,
                 const content_system::ProductContents& target, const fundamentals::PauseSignal& pause,
                 bool reinstallDependencies);
  // Deletes the game folder with everything in it; a missing folder counts as deleted, an empty
  // or relative path throws `DirectoryError`.
  void runUninstall(const fundamentals::ProductId& productId, const Poco::Path& installPath);
  // Runs the uninstaller that the installed-file records of `baseProductId` name for `productId`
  // (the base or one of its DLCs); none recorded is logged and fine, one missing on disk throws
  // `ProductUninstallError`.
  void runSpecificUninstall(const fundamentals::ProductId& baseProductId, const fundamentals::ProductId& productId,
                            const Poco::Path& installPath, const Poco::Path& supportPath, bool removeSaves);

signals:
  void progressEvent(const content_system::ProgressUpdate& update);
};

void runDependencyInstallers(const Poco::Path& installPath, const Poco::Path& globalDependencyPath,
                             const content_system::ProductContents& contents, const fundamentals::PauseSignal& pause);
void runScriptInterpreter(const Poco::Path& installPath, const Poco::Path& globalDependencyPath,
                          const Poco::Path& supportPath, const content_system::ProductContents& contents,
                          const fundamentals::PauseSignal& pause);
void runSupportInstallers(const Poco::Path& installPath, const Poco::Path& supportPath,
                          const content_system::ProductContents& contents, const fundamentals::PauseSignal& pause);
void runIfSupportInstaller(const Poco::Path& installPath, const Poco::Path& supportPath,
                           const content_system::ProductContents& contents, const fundamentals::ProductId& productId,
                           const content_system_base::ProductContentFile& file, const fundamentals::PauseSignal& pause);

// What a program must still be when it starts: its MD5 (empty: no check, for a program the
// user configured) and the folder it must lie in.
struct ExpectedProgram {
  std::string md5;
  std::string folder;
};

// Runs `folder/name` with "--install", "--install-path=", "--language=", "--productId=",
// "--version-name=" and then `extraArguments`, from its own folder.
void runExecutable(const Poco::Path& folder, const std::string& name, const fundamentals::language::Language& language,
                   const fundamentals::ProductId& productId, const Poco::Path& installPath,
                   const fundamentals::PauseSignal& pause, const std::string& versionName,
                   const std::vector<std::string>& extraArguments, const ExpectedProgram& expected);
// Checks and starts the program and waits for its end; a shell script runs without elevation.
void launchInstaller(const process_launching::StartInfo& startInfo, const Poco::Path& executable,
                     const fundamentals::PauseSignal& pause, process_launching::SuccessRanges successRanges,
                     const ExpectedProgram& expected);

// "german", "english", "french", "brazilian", "russian", else the language's English name.
std::string installerLanguageWord(const fundamentals::language::Language& language);
// The pieces of an argument text between blanks, empty pieces dropped.
std::vector<std::string> splitInstallerArguments(const std::string& text);

}  // namespace tavrel::product_modification
