#pragma once
// `TlsSocket`: a TCP socket carrying a TLS client session (OpenSSL on the socket's descriptor).
// The server's certificate chain must verify against the trust anchors (the system's store, or
// the CA file given with `SetCaFile`) and its name must match the host of the socket's address.
//
//   auto socket = zarn::TlsSocket::Create(loggerRoot, zarn::SocketAddress("logs.example", 6514), io, nullptr);
//   if (socket->Connect()) socket->Send(line);      // TCP connect + handshake, both time-bounded
//
// The TCP socket manager drives the handshake step by step instead (`StartHandshake`,
// `ContinueHandshake`), so that the main loop never waits for a slow server.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/tcp_socket.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace zarn {

class TlsSocket : public TcpSocket {
public:
  enum class HandshakeProgress { Done, WantRead, WantWrite, Failed };

  static std::shared_ptr<TlsSocket> Create(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                                           std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler);
  ~TlsSocket() override;

  bool Connect() override;
  // Runs the whole handshake on the connected socket, bounded by the connect time-out.
  bool InitializeConnected() override;

  // PEM file of trust anchors used instead of the system's store; empty for the system's store.
  void SetCaFile(const std::string& caFile) { caFile_ = caFile; }

  // Step-wise handshake on a connected, non-blocking socket. `StartHandshake` prepares the
  // session; `ContinueHandshake` advances it as far as the socket allows. A failure closes the
  // TCP socket, as a failed `InitializeConnected` does.
  bool StartHandshake();
  HandshakeProgress ContinueHandshake();

protected:
  TlsSocket(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
            std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler);

  std::size_t ReceiveInternal(void* data, std::size_t length) override;
  std::size_t SendInternal(const void* data, std::size_t length) override;
  bool CloseInternal(bool force) override;

private:
  bool InitializeOpenSSL();
  void FailHandshake();

  SSL_CTX* context_ = nullptr;
  SSL* session_ = nullptr;
  std::string caFile_;
};

}  // namespace zarn
