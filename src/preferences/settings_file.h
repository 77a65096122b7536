#pragma once
// Safe changes of a JSON settings file that several programs share: the client, the updater
// and the communication service all rewrite the same files.
//
//   internals::SettingsFileLock lock(path);       // serialises every writer of `path`
//   if (!parsed) internals::keepCorruptFileAside(path);
//   internals::replaceFileContents(path, bytes, 0644);
//   if (auto root = internals::readSharedJsonFile(path)) ...

#include <Poco/JSON/Object.h>

#include <sys/types.h>
#include <string>

namespace tavrel::preferences::internals {

// An exclusive lock on "<file>.lock" for the life of the object; threads of one process and
// other processes wait for each other alike. The lock file's folder is created when missing.
// When the lock file cannot be opened (read-only folder), the change goes on unlocked.
class SettingsFileLock {
public:
  explicit SettingsFileLock(const std::string& filePath);
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
  int descriptor_ = -1;
};

// Moves the file at `filePath` to "<file>.corrupt", so that a file that does not parse is not
// lost when it is written anew; copies kept earlier move up to "<file>.corrupt.1" and so on,
// and only the oldest beyond the newest five is deleted (`file_system::keepCorruptCopy`).
// Nothing happens without a file; a failure is logged and the file stays where it is.
void keepCorruptFileAside(const std::string& filePath);

// Replaces the file by one holding exactly `bytes`, through a temporary file moved over it;
// the folder is created when missing. False, after logging, when it cannot.
bool replaceFileContents(const std::string& filePath, const std::string& bytes, mode_t mode);

// The JSON object of a file that the client shares with other programs; null, after logging
// why, when the file is gone, cannot be read or holds no JSON object.
Poco::JSON::Object::Ptr readSharedJsonFile(const std::string& filePath);

}  // namespace tavrel::preferences::internals
