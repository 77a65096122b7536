#include "tests/support/framed_test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavrel::test_support {

struct FramedTestPeer::State {
  int listenFd = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  int clientFd = -1;
  int connections = 0;
  std::vector<protocols::Frame> frames;
  Handler handler;
  std::thread thread;

  void run(FramedTestPeer& peer) {
    while (!stopping) {
      pollfd waiting{listenFd, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) continue;
      {
        std::lock_guard lock(mutex);
        clientFd = fd;
        ++connections;
      }
      changed.notify_all();
      serve(peer, fd);
      std::lock_guard lock(mutex);
      if (clientFd == fd) clientFd = -1;
      ::close(fd);
    }
  }

  void serve(FramedTestPeer& peer, int fd) {
    std::string buffer;
    char chunk[4096];
    while (!stopping) {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
      if (received <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(received));
      try {
        while (auto frame = protocols::tryReadFrame(buffer, 1 << 20)) {
          buffer.erase(0, frame->frameSize);
          Handler current;
          {
            std::lock_guard lock(mutex);
            frames.push_back(*frame);
            current = handler;
          }
          changed.notify_all();
          if (current) current(peer, *frame);
        }
      } catch (const protocols::FrameError&) {
        return;
      }
    }
  }
};

FramedTestPeer::FramedTestPeer() : state_(std::make_shared<State>()) {
  state_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (state_->listenFd < 0 || ::bind(state_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listenFd, 4) != 0 ||
      ::getsockname(state_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the framed test peer cannot listen");
  state_->port = ntohs(address.sin_port);
  state_->thread = std::thread([this] { state_->run(*this); });
}

FramedTestPeer::~FramedTestPeer() {
  state_->stopping = true;
  state_->thread.join();
  ::close(state_->listenFd);
}

std::uint16_t FramedTestPeer::port() const { return state_->port; }

void FramedTestPeer::setHandler(Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void FramedTestPeer::send(const std::string& bytes) {
  std::lock_guard lock(state_->mutex);
  if (state_->clientFd >= 0) ::send(state_->clientFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void FramedTestPeer::answer(const protocols::Frame& request, zarn::protocols::pb::Header::Code code,
                            const std::string& content) {
  zarn::protocols::pb::Header header;
  header.set_sort(request.header.sort());
  header.set_type(request.header.type() + 1);
  header.set_rseq(request.header.oseq());
  header.set_code(code);
  send(protocols::writeFrame(header, std::string_view(content)));
}

void FramedTestPeer::closeConnection() {
  std::lock_guard lock(state_->mutex);
  if (state_->clientFd >= 0) ::shutdown(state_->clientFd, SHUT_RDWR);
}

std::vector<protocols::Frame> FramedTestPeer::frames() const {
  std::lock_guard lock(state_->mutex);
  return state_->frames;
}

int FramedTestPeer::connectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

bool FramedTestPeer::waitForFrames(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->frames.size() >= count; });
}

bool FramedTestPeer::waitForConnections(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->connections >= count; });
}

}  // namespace tavrel::test_support
