#pragma once
// `TcpSocket`: the TCP transport, a buffered transport over one non-blocking asio stream socket.
// The TCP socket manager hands sockets over connected; a socket can also connect itself
// synchronously (`Connect`), bounded by its connect time-out, for users off the main loop.
//
//   auto socket = zarn::TcpSocket::Create(loggerRoot, zarn::SocketAddress("127.0.0.1", 9977), io, &scheduler);
//   if (socket->Connect()) socket->Send(bytes);
//
// Bytes that arrive together with the peer's close are delivered before `OnClosed`.

#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class TcpSocket : public AbstractBufferedTransport, public std::enable_shared_from_this<TcpSocket> {
public:
  using AsioSocket = boost::asio::ip::tcp::socket;

  static constexpr std::size_t CHUNK_SIZE = 65536;

  static std::shared_ptr<TcpSocket> Create(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                                           std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler);
  ~TcpSocket() override;

  // Resolves the address and connects (each attempt bounded by the connect time-out), then
  // switches to non-blocking mode. An open socket returns true at once.
  virtual bool Connect();
  virtual std::shared_ptr<AsioSocket> GetSocket();
  // Called once an outgoing connection stands; nothing to do for plain TCP.
  virtual bool InitializeConnected();

  const SocketAddress& GetAddress() const { return address_; }
  // Bound on each synchronous connect attempt (and, for TLS, on the handshake); default 30 s.
  void SetConnectTimeout(TimeInterval timeout) { connectTimeout_ = timeout; }
  TimeInterval GetConnectTimeout() const { return connectTimeout_; }

protected:
  TcpSocket(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
            std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler, const char* typeName);

  std::size_t ReceiveInternal(void* data, std::size_t length) override;
  std::size_t SendInternal(const void* data, std::size_t length) override;
  bool CloseInternal(bool force) override;

  bool ConnectInternal();

  std::shared_ptr<boost::asio::io_context> ioContext_;
  SocketAddress address_;
  std::shared_ptr<AsioSocket> socket_;

private:
  bool ConnectWithTimeout(const boost::asio::ip::tcp::endpoint& endpoint, boost::system::error_code& error);

  TimeInterval connectTimeout_;
};

}  // namespace zarn
