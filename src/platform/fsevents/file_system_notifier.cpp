#include "platform/fsevents/file_system_notifier.h"

#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <set>

namespace tavrel::platform::fsevents {

using service_library::Logger;

namespace {

constexpr std::string_view fileSystemNotification = "FileSystemNotification";

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 20> eventNameTable{{
    {MustScanSubDirs, "Scan"},  {UserDropped, "User"},
    {KernelDropped, "Kernel"},  {EventIdsWrapped, "Wrapped"},
    {HistoryDone, "History"},   {RootChanged, "Root"},
    {Mount, "Mounted"},         {Unmount, "Unmounted"},
    {ItemCreated, "Created"},   {ItemRemoved, "Removed"},
    {ItemInodeMetaMod, "Meta"}, {ItemRenamed, "Renamed"},
    {ItemModified, "Modified"}, {ItemFinderInfoMod, "Finder"},
    {ItemChangeOwner, "Owner"}, {ItemXattrMod, "Xattr"},
    {ItemIsFile, "File"},       {ItemIsDir, "Dir"},
    {ItemIsSymlink, "Symlink"}, {OwnEvent, "Own"},
}};

// The process's default notification centre: observers by notification name and sender,
// each registered at most once; delivery is synchronous on the posting thread.
class NotificationCenter {
public:
  static NotificationCenter& defaultCenter() {
    static NotificationCenter center;
    return center;
  }

  void addObserver(FileSystemNotifier* observer, std::string_view name, const void* sender) {
    std::lock_guard lock(mutex_);
    observers_.insert({observer, std::string(name), sender});
  }

  void removeObserver(FileSystemNotifier* observer, std::string_view name) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const Observer& entry) { return entry.observer == observer && entry.name == name; });
  }

  void post(const Notification& notification) {
    std::vector<FileSystemNotifier*> receivers;
    {
      std::lock_guard lock(mutex_);
      for (const auto& entry : observers_) {
        if (entry.name == notification.name && (entry.sender == nullptr || entry.sender == notification.sender)) {
          receivers.push_back(entry.observer);
        }
      }
    }
    for (auto* receiver : receivers) {
      if (isObserving(receiver)) {
        receiver->fileSystemEventReceived(notification);
      }
    }
  }

private:
  struct Observer {
    FileSystemNotifier* observer;
    std::string name;
    const void* sender;
    auto operator<=>(const Observer&) const = default;
  };

  // An earlier receiver's callback may have ended a later one's observation.
  bool isObserving(FileSystemNotifier* observer) {
    std::lock_guard lock(mutex_);
    return std::any_of(observers_.begin(), observers_.end(),
                       [observer](const Observer& entry) { return entry.observer == observer; });
  }

  std::mutex mutex_;
  std::set<Observer> observers_;
};

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSymlink(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

std::vector<std::string> eventNames(std::uint32_t flags) {
  std::vector<std::string> names;
  for (const auto& [bit, name] : eventNameTable) {
    if ((flags & bit) != 0) {
      names.emplace_back(name);
    }
  }
  return names;
}

PlatformException::PlatformException(std::string name, std::string reason)
    : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

std::string standardizedPath(std::string_view path) {
  std::string text(path);
  if (text == "~" || text.starts_with("~/")) {
    text = service_library::ApplicationEnvironment::homePath() + text.substr(1);
  }
  if (text.empty()) {
    return text;
  }
  std::string normal = std::filesystem::path(text).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') {
    normal.pop_back();
  }
  return normal;
}

namespace internals {

void fsEventsCallback(const void* sender, const std::string& path, std::uint32_t flags) {
  for (const auto& name : eventNames(flags)) {
    Logger::Debug("File system event triggered with type {} for path {}.", name, path);
    NotificationCenter::defaultCenter().post(
        Notification{std::string(fileSystemNotification), sender, {{"pathChanged", path}, {"eventType", name}}});
  }
}

// One inotify instance watching the notifier's paths (folders with their whole trees), read
// from the Qt event loop of the thread that created it.
class EventStream {
public:
  EventStream(const void* owner, const std::vector<std::string>& roots, bool fileEvents)
      : owner_(owner), roots_(roots.begin(), roots.end()), fileEvents_(fileEvents) {
    descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) {
      Logger::Error("Could not create a file-system event stream (errno {}).", errno);
      return;
    }
    for (const auto& root : roots_) {
      watchTree(root);
    }
    reader_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(reader_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
  }

  ~EventStream() {
    // The stream may end from a callback that its own reader is running.
    reader_->setEnabled(false);
    QObject::disconnect(reader_.get(), nullptr, nullptr, nullptr);
    reader_.release()->deleteLater();
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }

  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  bool isValid() const { return descriptor_ >= 0; }

  // Delivers what has been read so far (the platform's synchronous flush).
  void flush() { readEvents(); }

private:
  static constexpr std::uint32_t watchMask =
      IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

  void watch(const std::string& path) {
    const int watch = ::inotify_add_watch(descriptor_, path.c_str(), watchMask);
    if (watch < 0) {
      Logger::Debug("Cannot watch '{}' for file-system events (errno {}).", path, errno);
      return;
    }
    watches_[watch] = path;
  }

  void watchTree(const std::string& path) {
    watch(path);
    if (!isDirectory(path)) {
      return;
    }
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
      if (entry->is_directory(error) && !entry->is_symlink(error)) {
        watch(entry->path().string());
      }
    }
  }

  std::uint32_t itemKind(const inotify_event& event, const std::string& path) const {
    if ((event.mask & IN_ISDIR) != 0) {
      return ItemIsDir;
    }
    return isSymlink(path) ? ItemIsSymlink : ItemIsFile;
  }

  struct Change {
    std::string path;
    std::uint32_t flags;
  };

  // Everything is read before anything is delivered: a callback may end this stream.
  void readEvents() {
    std::vector<Change> changes;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
      if (length <= 0) {
        break;
      }
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        handle(*event, changes);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    const void* owner = owner_;
    for (const auto& change : changes) {
      fsEventsCallback(owner, change.path, change.flags);
    }
  }

  void handle(const inotify_event& event, std::vector<Change>& changes) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      for (const auto& root : roots_) {
        changes.push_back({root, MustScanSubDirs | KernelDropped});
      }
      return;
    }
    const auto watched = watches_.find(event.wd);
    if (watched == watches_.end()) {
      return;
    }
    const std::string folder = watched->second;
    if ((event.mask & IN_IGNORED) != 0) {
      watches_.erase(watched);
      return;
    }
    if ((event.mask & IN_UNMOUNT) != 0) {
      changes.push_back({folder, Unmount});
      return;
    }
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
      if (roots_.contains(folder)) {
        changes.push_back({folder, RootChanged});
      }
      return;
    }
    const std::string path = event.len > 0 ? folder + "/" + event.name : folder;
    std::uint32_t flags = 0;
    if ((event.mask & IN_CREATE) != 0) flags |= ItemCreated;
    if ((event.mask & IN_DELETE) != 0) flags |= ItemRemoved;
    if ((event.mask & IN_ATTRIB) != 0) flags |= ItemInodeMetaMod;
    if ((event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) != 0) flags |= ItemRenamed;
    if ((event.mask & IN_MODIFY) != 0) flags |= ItemModified;
    if ((event.mask & IN_ISDIR) != 0 && (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
      watchTree(path);
    }
    if (fileEvents_) {
      changes.push_back({path, flags | itemKind(event, path)});
    } else {
      changes.push_back({folder, flags | ItemIsDir});
    }
  }

  const void* owner_;
  std::set<std::string> roots_;
  bool fileEvents_;
  int descriptor_ = -1;
  std::map<int, std::string> watches_;
  std::unique_ptr<QSocketNotifier> reader_;
};

}  // namespace internals

FileSystemNotifier::FileSystemNotifier(const std::vector<std::string>& paths, bool captureFileEvents, Callback callback)
    : block_(std::move(callback)), fileEvents_(captureFileEvents) {
  for (const auto& path : paths) {
    paths_.push_back(standardizedPath(path));
  }
}

FileSystemNotifier::~FileSystemNotifier() {
  NotificationCenter::defaultCenter().removeObserver(this, fileSystemNotification);
  stream_.reset();
}

bool FileSystemNotifier::startStream() {
  NotificationCenter::defaultCenter().addObserver(this, fileSystemNotification, this);
  return createStream();
}

bool FileSystemNotifier::createStream() {
  if (paths_.empty()) {
    return false;
  }
  auto stream = std::make_unique<internals::EventStream>(this, paths_, fileEvents_);
  if (!stream->isValid()) {
    return false;
  }
  stream_ = std::move(stream);
  return true;
}

void FileSystemNotifier::destroyStream() {
  NotificationCenter::defaultCenter().removeObserver(this, fileSystemNotification);
  if (stream_) {
    auto stream = std::move(stream_);
    stream->flush();
  }
}

bool FileSystemNotifier::addPathToObserving(const std::string& path) {
  const std::string normalized = standardizedPath(path);
  if (stream_ && std::find(paths_.begin(), paths_.end(), normalized) != paths_.end()) {
    Logger::Warning("Path '{}' already observed and cannot be added.", normalized);
    return false;
  }
  if (stream_) {
    destroyStream();
  }
  paths_.push_back(normalized);
  startStream();
  return true;
}

bool FileSystemNotifier::removePathFromObserving(const std::string& path) {
  if (!stream_) {
    throw PlatformException("FileSystemNotifier stream not created",
                            "Stream needs to be created first before a path can be removed.");
  }
  const std::string normalized = standardizedPath(path);
  const auto found = std::find(paths_.begin(), paths_.end(), normalized);
  if (found == paths_.end()) {
    Logger::Warning("Path '{}' was not observed and cannot be remove.", normalized);
    return false;
  }
  paths_.erase(found);
  destroyStream();
  startStream();
  return true;
}

void FileSystemNotifier::fileSystemEventReceived(const Notification& notification) {
  if (!block_) {
    return;
  }
  const auto path = notification.userInfo.find("pathChanged");
  const auto type = notification.userInfo.find("eventType");
  block_(path == notification.userInfo.end() ? std::string() : path->second,
         type == notification.userInfo.end() ? std::string() : type->second);
}

FileChangeMonitor::FileChangeMonitor(const std::string& filePath, Callback callback)
    : filePath_(standardizedPath(filePath)), callback_(std::move(callback)) {
  const std::string folder = std::filesystem::path(filePath_).parent_path().string();
  notifier_ = std::make_shared<FileSystemNotifier>(
      std::vector<std::string>{folder}, true,
      [this](const std::string& path, const std::string& eventName) { filter(path, eventName); });
  notifier_->startStream();
}

FileChangeMonitor::~FileChangeMonitor() {
  if (const auto current = notifier()) {
    current->destroyStream();
    current->setBlock({});
  }
}

void FileChangeMonitor::filter(const std::string& path, const std::string& eventName) {
  static const std::set<std::string, std::less<>> fileChanges{"Renamed", "Modified", "Created", "Removed"};
  const std::string watched = filePath();
  if (path != watched || !fileChanges.contains(eventName)) {
    return;
  }
  Logger::Info("Monitored file at path {} was modified, running callback.", watched);
  runCallback();
}

void FileChangeMonitor::runCallback() {
  const Callback current = callback();
  if (!current) {
    return;
  }
  try {
    current();
  } catch (const std::exception& error) {
    const std::string reason = error.what();
    Logger::Error("Unknown error while calling registry monitor callback with message {}.",
                  reason.empty() ? std::string("{empty}") : reason);
  }
}

std::string FileChangeMonitor::filePath() const {
  std::lock_guard lock(mutex_);
  return filePath_;
}

void FileChangeMonitor::setFilePath(const std::string& filePath) {
  std::lock_guard lock(mutex_);
  filePath_ = standardizedPath(filePath);
}

std::shared_ptr<FileSystemNotifier> FileChangeMonitor::notifier() const {
  std::lock_guard lock(mutex_);
  return notifier_;
}

void FileChangeMonitor::setNotifier(std::shared_ptr<FileSystemNotifier> notifier) {
  std::lock_guard lock(mutex_);
  notifier_ = std::move(notifier);
}

FileChangeMonitor::Callback FileChangeMonitor::callback() const {
  std::lock_guard lock(mutex_);
  return callback_;
}

void FileChangeMonitor::setCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

}  // namespace tavrel::platform::fsevents
