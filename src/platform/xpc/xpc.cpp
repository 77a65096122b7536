#include "platform/xpc/xpc.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/process_info/process_details.h"

namespace tavrel::platform::xpc {

namespace fs = std::filesystem;

namespace {

constexpr int xpcConnectionInvalid = 4099;

bool writeAllBytes(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (result <= 0) return false;
    written += static_cast<std::size_t>(result);
  }
  return true;
}

bool readAllBytes(int fd, char* target, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t result = ::recv(fd, target + done, size - done, 0);
    if (result <= 0) return false;
    done += static_cast<std::size_t>(result);
  }
  return true;
}

// One message: 4-byte big-endian length, then a JSON object.
bool writeXpcMessage(int fd, const Poco::JSON::Object& message) {
  std::ostringstream text;
  message.stringify(text);
  const std::string body = text.str();
  std::string bytes(4, '\0');
  for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>((body.size() >> (24 - 8 * index)) & 0xFF);
  return writeAllBytes(fd, bytes + body);
}

constexpr std::size_t maxXpcMessageSize = 16 * 1024 * 1024;

Poco::JSON::Object::Ptr readXpcMessage(int fd) {
  unsigned char length[4];
  if (!readAllBytes(fd, reinterpret_cast<char*>(length), 4)) return nullptr;
  const std::size_t size = (std::size_t{length[0]} << 24) | (std::size_t{length[1]} << 16) |
                           (std::size_t{length[2]} << 8) | std::size_t{length[3]};
  if (size > maxXpcMessageSize) return nullptr;
  std::string body(size, '\0');
  if (!readAllBytes(fd, body.data(), size)) return nullptr;
  try {
    return Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("service socket path too long: " + path);
  std::copy(path.begin(), path.end(), address.sun_path);
  return address;
}

}  // namespace

std::string systemRoot() {
  const char* root = std::getenv("TAVREL_SYSTEM_DIR");
  return root != nullptr && *root != '\0' ? root : "/var/lib/tavrel";
}

std::string serviceSocketPath(const std::string& machServiceName) {
  return (fs::path(systemRoot()) / "services" / machServiceName).string();
}

std::string launchDaemonDescriptorPath(const std::string& label) {
  return (fs::path(systemRoot()) / "LaunchDaemons" / (label + ".plist")).string();
}

// ----- Connection -----

struct Connection::State {
  std::string serviceName;
  std::mutex mutex;
  int fd = -1;
  bool invalidated = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::pair<ReplyHandler, ErrorHandler>> pending;
  std::function<void()> invalidationHandler;
  std::thread reader;

  Error invalidationError() const {
    return Error{"NSCocoaErrorDomain", xpcConnectionInvalid,
                 "The connection to service named " + serviceName + " was invalidated."};
  }

  // Fails every pending request and runs the invalidation handler, once.
  void finish() {
    std::map<std::uint64_t, std::pair<ReplyHandler, ErrorHandler>> failed;
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex);
      if (invalidated) return;
      invalidated = true;
      failed.swap(pending);
      handler = std::move(invalidationHandler);
    }
    for (auto& [id, handlers] : failed) {
      if (handlers.second) handlers.second(invalidationError());
    }
    if (handler) handler();
  }

  void readReplies() {
    while (auto message = readXpcMessage(fd)) {
      std::pair<ReplyHandler, ErrorHandler> handlers;
      {
        std::lock_guard lock(mutex);
        const auto found = pending.find(message->getValue<std::uint64_t>("id"));
        if (found == pending.end()) continue;
        handlers = std::move(found->second);
        pending.erase(found);
      }
      if (handlers.first) handlers.first(message->getValue<std::string>("reply"));
    }
    finish();
  }
};

Connection::Connection(std::string machServiceName, unsigned /*options*/) : state_(std::make_shared<State>()) {
  state_->serviceName = std::move(machServiceName);
}

Connection::~Connection() {
  invalidate();
  if (state_->reader.joinable()) {
    if (state_->reader.get_id() == std::this_thread::get_id()) {
      state_->reader.detach();
    } else {
      state_->reader.join();
    }
  }
  std::lock_guard lock(state_->mutex);
  if (state_->fd >= 0) ::close(state_->fd);
}

void Connection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->invalidationHandler = std::move(handler);
}

void Connection::resume() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected = false;
  if (fd >= 0) {
    try {
      const sockaddr_un address = socketAddress(serviceSocketPath(state_->serviceName));
      connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    } catch (const std::exception&) {
      connected = false;
    }
  }
  if (!connected) {
    if (fd >= 0) ::close(fd);
    // Like the platform: the failure shows on the connection's own queue.
    state_->reader = std::thread([state = state_] { state->finish(); });
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->fd = fd;
  }
  state_->reader = std::thread([state = state_] { state->readReplies(); });
}

void Connection::invalidate() {
  std::lock_guard lock(state_->mutex);
  if (state_->fd >= 0) ::shutdown(state_->fd, SHUT_RDWR);
}

void Connection::send(const std::string& method, const std::string& argumentsJson, ReplyHandler onReply,
                      ErrorHandler onError) {
  Poco::JSON::Object message;
  bool sent = false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->invalidated && state_->fd >= 0) {
      const std::uint64_t id = state_->nextId++;
      message.set("id", id);
      message.set("method", method);
      message.set("arguments", argumentsJson);
      message.set("reply", static_cast<bool>(onReply));
      if (onReply) state_->pending.emplace(id, std::make_pair(std::move(onReply), onError));
      sent = writeXpcMessage(state_->fd, message);
      if (!sent) state_->pending.erase(id);
    }
  }
  if (!sent && onError) onError(state_->invalidationError());
}

void Connection::sendWithoutReply(const std::string& method, const std::string& argumentsJson, ErrorHandler onError) {
  send(method, argumentsJson, nullptr, std::move(onError));
}

// ----- Listener -----

struct Listener::State {
  std::string serviceName;
  std::vector<std::string> requirement;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::vector<int> clients;
  std::vector<std::thread> threads;

  bool admits(pid_t pid) const {
    try {
      const std::string executable = process_details::executablePath(pid);
      return !executable.empty() && std::find(requirement.begin(), requirement.end(), executable) != requirement.end();
    } catch (const std::exception&) {
      return false;
    }
  }

  void serve(int fd, const ucred& credentials, const std::function<void(const Request&, const Reply&)>& handler) {
    auto writeMutex = std::make_shared<std::mutex>();
    while (auto message = readXpcMessage(fd)) {
      Request request{message->getValue<std::string>("method"), message->getValue<std::string>("arguments"),
                      credentials.pid, credentials.uid};
      Reply reply = [](const std::string&) {};
      if (message->getValue<bool>("reply")) {
        const auto id = message->getValue<std::uint64_t>("id");
        reply = [fd, id, writeMutex](const std::string& replyJson) {
          Poco::JSON::Object answer;
          answer.set("id", id);
          answer.set("reply", replyJson);
          std::lock_guard lock(*writeMutex);
          writeXpcMessage(fd, answer);
        };
      }
      handler(request, reply);
    }
  }
};

Listener::Listener(std::string machServiceName, std::vector<std::string> requirement)
    : state_(std::make_shared<State>()) {
  state_->serviceName = std::move(machServiceName);
  state_->requirement = std::move(requirement);
}

Listener::~Listener() { stop(); }

void Listener::run(std::function<void(const Request&, const Reply&)> handler) {
  const std::string path = serviceSocketPath(state_->serviceName);
  fs::create_directories(fs::path(path).parent_path());
  fs::remove(path);
  // The socket is made under a side name and renamed once it listens: a caller that sees the
  // path can always connect.
  const std::string pendingPath = path + ".new";
  fs::remove(pendingPath);
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socketAddress(pendingPath);
  if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd, 16) != 0) {
    if (listenFd >= 0) ::close(listenFd);
    throw std::runtime_error("cannot listen on " + path);
  }
  // Any user may connect; the requirement decides who is served.
  fs::permissions(pendingPath,
                  fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  fs::rename(pendingPath, path);
  while (!state_->stopping) {
    pollfd waiting{listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || !state_->admits(credentials.pid)) {
      ::close(fd);
      continue;
    }
    std::lock_guard lock(state_->mutex);
    state_->clients.push_back(fd);
    state_->threads.emplace_back(
        [state = state_, fd, credentials, handler] { state->serve(fd, credentials, handler); });
  }
  ::close(listenFd);
  fs::remove(path);
}

void Listener::stop() {
  state_->stopping = true;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    for (const int fd : state_->clients) ::shutdown(fd, SHUT_RDWR);
    threads.swap(state_->threads);
  }
  for (auto& thread : threads) thread.join();
  std::lock_guard lock(state_->mutex);
  for (const int fd : state_->clients) ::close(fd);
  state_->clients.clear();
}

// ----- Installation -----

std::optional<std::string> toolVersion(const std::string& toolPath) {
  std::ifstream file(toolPath + ".version");
  std::string version;
  if (!std::getline(file, version) || version.empty()) return std::nullopt;
  return version;
}

bool blessService(const std::string& label, const std::string& toolPath, Error& error) {
  try {
    const fs::path tools = fs::path(systemRoot()) / "PrivilegedHelperTools";
    fs::create_directories(tools);
    const fs::path installed = tools / label;
    fs::copy_file(toolPath, installed, fs::copy_options::overwrite_existing);
    if (fs::exists(toolPath + ".version")) {
      fs::copy_file(toolPath + ".version", installed.string() + ".version", fs::copy_options::overwrite_existing);
    }
    const fs::path descriptor = launchDaemonDescriptorPath(label);
    fs::create_directories(descriptor.parent_path());
    std::ofstream(descriptor) << "Label=" << label << "\nProgram=" << installed.string() << "\n";
    return true;
  } catch (const fs::filesystem_error& e) {
    error = Error{"CFErrorDomainLaunchd", e.code().value(), e.what()};
    return false;
  }
}

// ----- Main queue -----

struct MainQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> functions;
  bool stopping = false;
  std::thread thread;

  void drain() {
    for (;;) {
      std::function<void()> function;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !functions.empty(); });
        if (functions.empty()) return;
        function = std::move(functions.front());
        functions.pop_front();
      }
      try {
        function();
      } catch (...) {
        // A task's failure must not end the queue.
      }
    }
  }

  ~State() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

MainQueue::MainQueue() : state_(std::make_shared<State>()) {
  state_->thread = std::thread([state = state_.get()] { state->drain(); });
}

MainQueue& MainQueue::instance() {
  static MainQueue queue;
  return queue;
}

void MainQueue::post(std::function<void()> function) {
  {
    std::lock_guard lock(state_->mutex);
    state_->functions.push_back(std::move(function));
  }
  state_->wake.notify_one();
}

void MainQueue::sync(const std::function<void()>& function) {
  if (isCurrent()) {
    function();
    return;
  }
  std::promise<void> done;
  post([&] {
    try {
      function();
    } catch (...) {
      // Ends like the queue's other tasks; the waiter must still wake.
    }
    done.set_value();
  });
  done.get_future().wait();
}

bool MainQueue::isCurrent() const { return std::this_thread::get_id() == state_->thread.get_id(); }

}  // namespace tavrel::platform::xpc
