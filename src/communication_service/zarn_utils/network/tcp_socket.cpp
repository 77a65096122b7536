#include "communication_service/zarn_utils/network/tcp_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <string>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::size_t kTcpIoLimit = TcpSocket::CHUNK_SIZE;
constexpr std::uint64_t kDefaultConnectTimeoutMicroseconds = 30ULL * 1000 * 1000;

bool IsTransientSocketError(const boost::system::error_code& error) {
  return error == boost::asio::error::would_block || error == boost::asio::error::try_again ||
         error == boost::asio::error::interrupted;
}

int RemainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

std::shared_ptr<TcpSocket> TcpSocket::Create(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                                             std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler) {
  std::shared_ptr<TcpSocket> socket(
      new TcpSocket(std::move(loggerRoot), address, std::move(ioContext), scheduler, "TcpSocket"));
  socket->Initialize(socket);
  return socket;
}

TcpSocket::TcpSocket(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                     std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler, const char* typeName)
    : AbstractBufferedTransport(String::Format("%s(%s)", typeName, address.ToString().c_str()), std::move(loggerRoot),
                                scheduler, CHUNK_SIZE, CHUNK_SIZE),
      ioContext_(std::move(ioContext)),
      address_(address),
      socket_(std::make_shared<AsioSocket>(*ioContext_)),
      connectTimeout_(kDefaultConnectTimeoutMicroseconds) {}

TcpSocket::~TcpSocket() {
  try {
    CloseImpl(false);
  } catch (const boost::system::system_error& error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error.code()), "Failed to close socket");
  }
}

bool TcpSocket::Connect() {
  if (!ConnectInternal()) return false;
  socket_->non_blocking(true);  // throws a system error on failure
  return true;
}

std::shared_ptr<TcpSocket::AsioSocket> TcpSocket::GetSocket() { return socket_; }

bool TcpSocket::InitializeConnected() { return true; }

bool TcpSocket::ConnectInternal() {
  if (socket_->is_open()) return true;
  boost::asio::ip::tcp::resolver resolver(*ioContext_);
  boost::system::error_code error;
  const auto endpoints = resolver.resolve(address_.GetHost(), std::to_string(address_.GetPort()),
                                          boost::asio::ip::resolver_base::address_configured, error);
  if (error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to resolve DNS: address=%s",
                    address_.ToString().c_str());
    return false;
  }
  for (const auto& entry : endpoints) {
    boost::system::error_code ignored;
    socket_->close(ignored);
    if (ConnectWithTimeout(entry.endpoint(), error)) return true;
  }
  boost::system::error_code ignored;
  socket_->close(ignored);
  logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to connect after resolving DNS: address=%s",
                  address_.ToString().c_str());
  return false;
}

// A blocking connect waits for the system's own time-out (minutes); this one gives up after
// the socket's connect time-out.
bool TcpSocket::ConnectWithTimeout(const boost::asio::ip::tcp::endpoint& endpoint, boost::system::error_code& error) {
  socket_->open(endpoint.protocol(), error);
  if (error) return false;
  socket_->non_blocking(true, error);
  if (error) return false;
  // asio's own synchronous connect waits without limit, so the system call is made here.
  if (::connect(socket_->native_handle(), endpoint.data(), endpoint.size()) != 0) {
    error = boost::system::error_code(errno, boost::system::system_category());
  }
  if (error == boost::asio::error::in_progress || error == boost::asio::error::would_block) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(connectTimeout_.GetMicroseconds());
    pollfd descriptor{socket_->native_handle(), POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&descriptor, 1, RemainingMilliseconds(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      error = boost::asio::error::timed_out;
      return false;
    }
    int socketError = 0;
    socklen_t length = sizeof(socketError);
    if (ready < 0 || ::getsockopt(socket_->native_handle(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0) {
      error = boost::system::error_code(errno, boost::system::system_category());
      return false;
    }
    error = boost::system::error_code(socketError, boost::system::system_category());
  }
  if (error) return false;
  socket_->non_blocking(false, error);
  return !error;
}

std::size_t TcpSocket::SendInternal(const void* data, std::size_t length) {
  if (length == 0 || !socket_->is_open()) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t written = 0;
  while (written < length) {
    boost::system::error_code error;
    // asio sends with MSG_NOSIGNAL here, so a peer's close gives an error, never SIGPIPE.
    written +=
        socket_->write_some(boost::asio::buffer(bytes + written, std::min(length - written, kTcpIoLimit)), error);
    if (!error) continue;
    if (IsTransientSocketError(error)) break;
    logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to write to socket");
    CloseImpl(true);
    break;
  }
  return written;
}

std::size_t TcpSocket::ReceiveInternal(void* data, std::size_t length) {
  if (length == 0 || !socket_->is_open()) return 0;
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t received = 0;
  while (received < length) {
    boost::system::error_code error;
    received +=
        socket_->read_some(boost::asio::buffer(bytes + received, std::min(length - received, kTcpIoLimit)), error);
    if (!error) continue;
    if (IsTransientSocketError(error)) break;
    // What arrived before the close or the failure is delivered first; the socket reports the
    // end of stream again on the next read, which closes the transport then.
    if (received != 0) break;
    if (error == boost::asio::error::eof) {
      logger_.Info("Socket has been closed by peer");
    } else {
      logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to read from socket");
    }
    CloseImpl(true);
    return 0;
  }
  return received;
}

bool TcpSocket::CloseInternal(bool /*force*/) {
  if (!socket_->is_open()) return false;
  logger_.Debug("Closing socket");
  socket_->close();  // throws a system error named after the failed close
  return true;
}

}  // namespace zarn
