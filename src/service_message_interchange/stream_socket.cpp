#include "service_message_interchange/stream_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrel::service_message_interchange {

namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

StreamSocket::StreamSocket(int fd, std::size_t maxContentSize) : fd_(fd), maxContentSize_(maxContentSize) {}

StreamSocket::~StreamSocket() { close(); }

void StreamSocket::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void StreamSocket::writeAll(std::string_view bytes) {
  if (fd_ < 0) throw StreamSocketError("Cannot write to a closed socket");
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that went away is an error to report, not a SIGPIPE.
    const ssize_t written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw StreamSocketError(systemError("Writing to the socket failed"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::optional<protocols::Frame> StreamSocket::readFrame() {
  if (fd_ < 0) throw StreamSocketError("Cannot read from a closed socket");
  while (true) {
    if (auto frame = protocols::tryReadFrame(received_, maxContentSize_)) {
      received_.erase(0, frame->frameSize);
      return frame;
    }
    char chunk[4096];
    const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw StreamSocketError(systemError("Reading from the socket failed"));
    }
    if (count == 0) {
      if (received_.empty()) return std::nullopt;
      throw StreamSocketError("The connection closed inside a frame");
    }
    received_.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace tavrel::service_message_interchange
