#include "communication_service/zarn_utils/network/named_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

enum class PipeFileKind { Fifo, LockFile };

void IgnoreSignal(int) {}

bool IsPipeFileOfUser(const struct stat& status, PipeFileKind kind) {
  if (status.st_uid != ::geteuid()) return false;
  return kind == PipeFileKind::Fifo ? S_ISFIFO(status.st_mode) : S_ISREG(status.st_mode);
}

// Only a pipe file of this user goes; anything else (another user's file, a link, a folder)
// stays where it is.
void RemovePipeFileIfOurs(const std::string& path, PipeFileKind kind) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !IsPipeFileOfUser(status, kind)) return;
  ::unlink(path.c_str());
}

std::string PipeFolderOf(const std::string& baseName) {
  const std::size_t slash = baseName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : baseName.substr(0, slash);
}

bool IsTransientPipeError(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

std::uint32_t NamedPipeGlobalInitializer::referenceCounter = 0;
std::mutex NamedPipeGlobalInitializer::mutex;

void NamedPipeGlobalInitializer::AddRef() {
  std::lock_guard<std::mutex> lock(mutex);
  if (referenceCounter == 0) {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      current.sa_handler = &IgnoreSignal;
      ::sigaction(SIGPIPE, &current, nullptr);
    }
  }
  ++referenceCounter;
}

void NamedPipeGlobalInitializer::DelRef() {
  std::lock_guard<std::mutex> lock(mutex);
  if (referenceCounter == 0 || --referenceCounter != 0) return;
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == &IgnoreSignal) {
    current.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &current, nullptr);
  }
}

namespace ipc {

std::shared_ptr<NamedPipe> NamedPipe::Create(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& baseName,
                                             Scheduler* scheduler, std::size_t receiveChunkSize,
                                             std::size_t sendChunkSize) {
  std::shared_ptr<NamedPipe> pipe(
      new NamedPipe(std::move(loggerRoot), baseName, scheduler, receiveChunkSize, sendChunkSize));
  pipe->Initialize(pipe);
  return pipe;
}

NamedPipe::NamedPipe(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& baseName, Scheduler* scheduler,
                     std::size_t receiveChunkSize, std::size_t sendChunkSize)
    : AbstractBufferedTransport(String::Format("NamedPipe(%s)", baseName.c_str()), std::move(loggerRoot), scheduler,
                                receiveChunkSize, sendChunkSize),
      folder_(PipeFolderOf(baseName)),
      lockPath_(baseName + ".lock"),
      pullPath_(baseName + ".pull"),
      pushPath_(baseName + ".push") {
  NamedPipeGlobalInitializer::AddRef();
}

NamedPipe::~NamedPipe() {
  CloseInternal(false);
  NamedPipeGlobalInitializer::DelRef();
}

bool NamedPipe::Open(Mode mode) {
  if (IsOpen()) {
    logger_.Warning("Failed to open named pipe: pipe already open");
    return false;
  }
  switch (mode) {
    case Mode::Client:
      return OpenClient();
    case Mode::Server:
      return OpenServer();
  }
  return false;
}

// Another user who could enter the folder could swap the pipes for his own or watch them.
bool NamedPipe::EnsurePrivateFolder(bool create) const {
  if (create && ::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
    logger_.Error("Failed to create a FIFO: %s", GetLastErrorDescription().c_str());
    return false;
  }
  struct stat status {};
  if (::lstat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 077) != 0) {
    logger_.Error("Failed to open named pipe: folder %s is not private to the user", folder_.c_str());
    return false;
  }
  return true;
}

bool NamedPipe::OpenClient() {
  if (!EnsurePrivateFolder(false)) return false;
  lockDescriptor_ = ::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockDescriptor_ < 0) {
    logger_.Error("Failed to create lock file handle: %s", GetLastErrorDescription().c_str());
    return false;
  }
  if (::lockf(lockDescriptor_, F_TLOCK, 0) != 0) {
    logger_.Error("Failed to acquire lock on file: %s", GetLastErrorDescription().c_str());
    ::close(lockDescriptor_);
    lockDescriptor_ = -1;
    return false;
  }
  return OpenReadEnd(pushPath_, false);
}

bool NamedPipe::OpenServer() {
  if (!EnsurePrivateFolder(true)) return false;
  RemovePipeFiles();
  if (::mkfifo(pullPath_.c_str(), 0600) != 0 || ::mkfifo(pushPath_.c_str(), 0600) != 0) {
    logger_.Error("Failed to create a FIFO: %s", GetLastErrorDescription().c_str());
    return false;
  }
  return OpenReadEnd(pullPath_, true);
}

// Only a FIFO of this user is read: a file put in its place is not a pipe to talk to.
bool NamedPipe::OpenReadEnd(const std::string& path, bool server) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  std::string failure = descriptor < 0 ? GetLastErrorDescription() : std::string();
  struct stat status {};
  if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !IsPipeFileOfUser(status, PipeFileKind::Fifo))) {
    ::close(descriptor);
    descriptor = -1;
    failure = "not a pipe of this user";
  }
  if (descriptor < 0) {
    logger_.Error("Failed to create read handle: %s", failure.c_str());
    RemovePipeFileIfOurs(lockPath_, PipeFileKind::LockFile);
    if (server) {
      RemovePipeFileIfOurs(pullPath_, PipeFileKind::Fifo);
      RemovePipeFileIfOurs(pushPath_, PipeFileKind::Fifo);
    } else {
      ::close(lockDescriptor_);
      lockDescriptor_ = -1;
    }
    return false;
  }
  readDescriptor_ = descriptor;
  owner_ = server;
  return true;
}

void NamedPipe::RemovePipeFiles() const {
  RemovePipeFileIfOurs(lockPath_, PipeFileKind::LockFile);
  RemovePipeFileIfOurs(pullPath_, PipeFileKind::Fifo);
  RemovePipeFileIfOurs(pushPath_, PipeFileKind::Fifo);
}

std::size_t NamedPipe::SendInternal(const void* data, std::size_t length) {
  if (!IsOpen()) {
    logger_.Error("Failed to send data: invalid handle");
    return 0;
  }
  if (writeDescriptor_ < 0) {
    // Opening for writing fails while nobody reads the FIFO: a send before the other side has
    // attached closes the pipe.
    const std::string& path = owner_ ? pushPath_ : pullPath_;
    writeDescriptor_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (writeDescriptor_ < 0) {
      logger_.Error("Failed to create write handle: %s", GetLastErrorDescription().c_str());
      CloseImpl(true);
      return 0;
    }
  }
  const ssize_t written = ::write(writeDescriptor_, data, length);
  if (written >= 0) return static_cast<std::size_t>(written);
  if (IsTransientPipeError(errno)) return 0;
  logger_.Warning("Failed to send data: %s", GetLastErrorDescription().c_str());
  CloseImpl(true);
  return 0;
}

std::size_t NamedPipe::ReceiveInternal(void* data, std::size_t length) {
  if (!IsOpen()) {
    logger_.Error("Failed to receive data: invalid handle");
    return 0;
  }
  pollfd readable{readDescriptor_, POLLIN, 0};
  const int ready = ::poll(&readable, 1, 0);
  if (ready < 0) {
    if (errno == EINTR) return 0;
    logger_.Warning("Failed to receive data: select failed; result=%d", ready);
    CloseImpl(true);
    return 0;
  }
  if (ready == 0) return 0;
  const ssize_t received = ::read(readDescriptor_, data, length);
  if (received > 0) return static_cast<std::size_t>(received);
  if (received == 0) {
    logger_.Warning("Failed to receive data: connection reset by peer");
  } else if (IsTransientPipeError(errno)) {
    return 0;
  } else {
    logger_.Warning("Failed to receive data: %s", GetLastErrorDescription().c_str());
  }
  CloseImpl(true);
  return 0;
}

bool NamedPipe::CloseInternal(bool /*force*/) {
  if (!IsOpen()) return false;
  if (owner_) {
    RemovePipeFiles();
    owner_ = false;
  }
  CloseDescriptors();
  return true;
}

void NamedPipe::CloseDescriptors() {
  for (int* descriptor : {&readDescriptor_, &writeDescriptor_, &lockDescriptor_}) {
    if (*descriptor >= 0) ::close(*descriptor);
    *descriptor = -1;
  }
}

}  // namespace ipc
}  // namespace zarn
