#include "platform/xdelta3/xdelta3_decoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace tavrel::platform::xdelta3 {

namespace {

constexpr std::size_t xdeltaReadSize = 1 << 20;

std::system_error xdeltaSystemError(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

// An absolute path never begins with '-', so the program cannot take a file name for an option.
std::string xdeltaArgumentPath(const std::string& path) { return std::filesystem::absolute(path).string(); }

}  // namespace

Xdelta3Decoder::Xdelta3Decoder(const std::string& sourcePath, const std::string& patchPath,
                               std::uint64_t sourceWindowSize) {
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw xdeltaSystemError("pipe2");
  if (pipe2(errors, O_CLOEXEC) != 0) {
    const auto error = xdeltaSystemError("pipe2");
    close(output[0]);
    close(output[1]);
    throw error;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);

  std::vector<std::string> arguments{"xdelta3", "-d", "-c"};
  if (sourceWindowSize != 0) arguments.insert(arguments.end(), {"-B", std::to_string(sourceWindowSize)});
  arguments.insert(arguments.end(), {"-s", xdeltaArgumentPath(sourcePath), xdeltaArgumentPath(patchPath)});
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "xdelta3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(errors[1]);
  outputFd_ = output[0];
  errorFd_ = errors[0];
  if (spawned != 0) {
    pid_ = -1;
    closeOutputs();
    errno = spawned;
    throw xdeltaSystemError("Cannot start xdelta3");
  }
}

Xdelta3Decoder::~Xdelta3Decoder() {
  if (pid_ > 0) kill();
  closeOutputs();
}

ReadStatus Xdelta3Decoder::read(std::string& chunk, std::chrono::milliseconds timeout) {
  chunk.clear();
  if (outputFd_ < 0) return ReadStatus::End;
  pollfd fds[2] = {{outputFd_, POLLIN, 0}, {errorFd_, POLLIN, 0}};
  const int ready = poll(fds, errorFd_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return ReadStatus::Timeout;
    throw xdeltaSystemError("poll");
  }
  // The error pipe is emptied too, so a talkative child never blocks on it.
  if (errorFd_ >= 0 && fds[1].revents != 0) drainErrors(false);
  if (fds[0].revents == 0) return ReadStatus::Timeout;
  chunk.resize(xdeltaReadSize);
  ssize_t count;
  do {
    count = ::read(outputFd_, chunk.data(), chunk.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) throw xdeltaSystemError("read");
  chunk.resize(static_cast<std::size_t>(count));
  if (count == 0) {
    close(outputFd_);
    outputFd_ = -1;
    return ReadStatus::End;
  }
  return ReadStatus::Data;
}

int Xdelta3Decoder::finish() {
  if (pid_ <= 0) return -1;
  // Output nobody reads any more must not keep the child blocked on a full pipe.
  if (outputFd_ >= 0) {
    close(outputFd_);
    outputFd_ = -1;
  }
  drainErrors(true);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw xdeltaSystemError("waitpid");
  }
  pid_ = -1;
  closeOutputs();
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

void Xdelta3Decoder::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  pid_ = -1;
  closeOutputs();
}

void Xdelta3Decoder::drainErrors(bool block) {
  if (errorFd_ < 0) return;
  char buffer[4096];
  for (;;) {
    if (!block) {
      pollfd fd{errorFd_, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0 || fd.revents == 0) return;
    }
    const ssize_t count = ::read(errorFd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      close(errorFd_);
      errorFd_ = -1;
      return;
    }
    // Only the start is kept: the message is for a log line.
    if (errorText_.size() < 4096) errorText_.append(buffer, static_cast<std::size_t>(count));
  }
}

void Xdelta3Decoder::closeOutputs() {
  if (outputFd_ >= 0) close(outputFd_);
  if (errorFd_ >= 0) close(errorFd_);
  outputFd_ = -1;
  errorFd_ = -1;
}

}  // namespace tavrel::platform::xdelta3
