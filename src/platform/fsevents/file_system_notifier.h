#pragma once
// Stand-in for the platform's file-system event streams, over inotify.
//
// `FileSystemNotifier` watches folders (whole trees) or files and hands every change to its
// callback as a path and an event name; `FileChangeMonitor` watches one file and runs a callback
// when that file is created, modified, renamed or removed. Events are delivered on the thread
// that started the stream, from its Qt event loop, which must run.
//
//   auto notifier = std::make_shared<FileSystemNotifier>(
//       std::vector<std::string>{"~/Saves"}, true,
//       [](const std::string& path, const std::string& event) { Logger::Info("{} {}", event, path); });
//   notifier->startStream();
//
// Linux tells apart only part of the platform's event kinds. Reported names: "Scan" and
// "Kernel" (events were dropped), "Root" (a watched path itself was removed or moved),
// "Unmounted", "Created", "Removed", "Meta" (permissions, owner, times or extended attributes),
// "Renamed" (both sides of a move), "Modified", and the kind of item: "File", "Dir", "Symlink".
// One change gives one name per flag, in that order. A notifier receives only the events of its
// own stream.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform::fsevents {

// The platform's event flags, by bit value.
enum EventFlag : std::uint32_t {
  MustScanSubDirs = 0x1,
  UserDropped = 0x2,
  KernelDropped = 0x4,
  EventIdsWrapped = 0x8,
  HistoryDone = 0x10,
  RootChanged = 0x20,
  Mount = 0x40,
  Unmount = 0x80,
  ItemCreated = 0x100,
  ItemRemoved = 0x200,
  ItemInodeMetaMod = 0x400,
  ItemRenamed = 0x800,
  ItemModified = 0x1000,
  ItemFinderInfoMod = 0x2000,
  ItemChangeOwner = 0x4000,
  ItemXattrMod = 0x8000,
  ItemIsFile = 0x10000,
  ItemIsDir = 0x20000,
  ItemIsSymlink = 0x40000,
  OwnEvent = 0x80000,
};

// The event names of the set flags, in the order of the flag bits ("Created" before "File").
std::vector<std::string> eventNames(std::uint32_t flags);

// An error of the platform's object system, with its name and reason.
class PlatformException : public std::runtime_error {
public:
  PlatformException(std::string name, std::string reason);
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

private:
  std::string name_;
  std::string reason_;
};

// One change inside the process: "FileSystemNotification" with "pathChanged" and "eventType".
struct Notification {
  std::string name;
  const void* sender = nullptr;
  std::map<std::string, std::string> userInfo;
};

// A leading "~" expanded to the home folder, "." and ".." resolved, no trailing "/".
std::string standardizedPath(std::string_view path);

namespace internals {
class EventStream;
}

class FileSystemNotifier {
public:
  using Callback = std::function<void(const std::string& path, const std::string& eventName)>;

  // initWithPaths:captureFileEvents:andCallback: — creates no stream yet.
  FileSystemNotifier(const std::vector<std::string>& paths, bool captureFileEvents, Callback callback);
  // Ends the stream, if any.
  ~FileSystemNotifier();
  FileSystemNotifier(const FileSystemNotifier&) = delete;
  FileSystemNotifier& operator=(const FileSystemNotifier&) = delete;

  // Registers for this notifier's notifications and creates and starts the stream; false when
  // there is nothing to watch.
  bool startStream();
  bool createStream();
  void destroyStream();
  // False, after a warning, for a path that is already watched; otherwise rebuilds the stream.
  bool addPathToObserving(const std::string& path);
  // Throws `PlatformException` when no stream exists; false, after a warning, for a path that
  // is not watched; otherwise rebuilds the stream without it.
  bool removePathFromObserving(const std::string& path);
  void fileSystemEventReceived(const Notification& notification);

  const std::vector<std::string>& paths() const { return paths_; }
  void setPaths(std::vector<std::string> paths) { paths_ = std::move(paths); }
  const Callback& block() const { return block_; }
  void setBlock(Callback block) { block_ = std::move(block); }
  bool fileEvents() const { return fileEvents_; }
  void setFileEvents(bool fileEvents) { fileEvents_ = fileEvents; }

private:
  std::vector<std::string> paths_;
  Callback block_;
  bool fileEvents_ = false;
  std::unique_ptr<internals::EventStream> stream_;
};

class FileChangeMonitor {
public:
  using Callback = std::function<void()>;

  // initWithFilePath:andCallback: — starts watching the file's folder at once.
  FileChangeMonitor(const std::string& filePath, Callback callback);
  // Ends the notifier's stream: its callback refers to this monitor.
  ~FileChangeMonitor();
  FileChangeMonitor(const FileChangeMonitor&) = delete;
  FileChangeMonitor& operator=(const FileChangeMonitor&) = delete;

  // Runs the callback; its exceptions are logged and swallowed.
  void runCallback();

  std::string filePath() const;
  void setFilePath(const std::string& filePath);
  std::shared_ptr<FileSystemNotifier> notifier() const;
  void setNotifier(std::shared_ptr<FileSystemNotifier> notifier);
  Callback callback() const;
  void setCallback(Callback callback);

private:
  void filter(const std::string& path, const std::string& eventName);

  mutable std::mutex mutex_;
  std::string filePath_;
  std::shared_ptr<FileSystemNotifier> notifier_;
  Callback callback_;
};

namespace internals {

// The stream's callback: posts one notification per set flag, in flag order, as sent by
// `sender` (the notifier whose stream saw the change).
void fsEventsCallback(const void* sender, const std::string& path, std::uint32_t flags);

}  // namespace internals

}  // namespace tavrel::platform::fsevents
