#include "communication_service/zarn_utils/network/tls_socket.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "communication_service/zarn_utils/network/global_initializers.h"

namespace zarn {

namespace {

// OpenSSL writes to the descriptor with write(), which raises SIGPIPE on a connection the peer
// has closed. The signal is blocked for the calling thread while OpenSSL writes, and one that
// the write left pending is consumed, so the failure shows as an error and nothing else.
class SigpipeGuard {
public:
  SigpipeGuard() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet_, &previousMask_);
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      const int savedErrno = errno;
      const timespec noWait{0, 0};
      while (sigtimedwait(&pipeSet_, nullptr, &noWait) == SIGPIPE) {}
      errno = savedErrno;
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }

private:
  sigset_t pipeSet_;
  sigset_t previousMask_;
  bool wasPending_ = false;
};

bool SetDescriptorBlocking(int descriptor, bool blocking) {
  const int flags = ::fcntl(descriptor, F_GETFL, 0);
  if (flags < 0) return false;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return wanted == flags || ::fcntl(descriptor, F_SETFL, wanted) == 0;
}

}  // namespace

std::shared_ptr<TlsSocket> TlsSocket::Create(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                                             std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler) {
  std::shared_ptr<TlsSocket> socket(new TlsSocket(std::move(loggerRoot), address, std::move(ioContext), scheduler));
  socket->Initialize(socket);
  return socket;
}

TlsSocket::TlsSocket(std::shared_ptr<ILoggerRoot> loggerRoot, const SocketAddress& address,
                     std::shared_ptr<boost::asio::io_context> ioContext, Scheduler* scheduler)
    : TcpSocket(std::move(loggerRoot), address, std::move(ioContext), scheduler, "TlsSocket") {
  SSLGlobalInitializer::AddRef();
}

TlsSocket::~TlsSocket() {
  try {
    CloseImpl(false);
  } catch (const boost::system::system_error& error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error.code()), "Failed to close socket");
  }
  SSLGlobalInitializer::DelRef();
}

bool TlsSocket::Connect() {
  if (socket_->is_open() && session_ != nullptr) return true;
  if (!ConnectInternal()) return false;
  if (!InitializeConnected()) return false;
  boost::system::error_code error;
  socket_->non_blocking(true, error);
  return !error;
}

bool TlsSocket::InitializeOpenSSL() {
  if (session_ != nullptr) SSL_free(session_);
  if (context_ != nullptr) SSL_CTX_free(context_);
  session_ = nullptr;
  context_ = SSL_CTX_new(TLS_method());
  logger_.Trace("SSL context created: context=%p", static_cast<void*>(context_));
  if (context_ == nullptr) return false;
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  const bool anchorsLoaded = caFile_.empty() ? SSL_CTX_set_default_verify_paths(context_) == 1
                                             : SSL_CTX_load_verify_locations(context_, caFile_.c_str(), nullptr) == 1;
  if (!anchorsLoaded) logger_.Warning("Failed to load trust anchors: caFile=%s", caFile_.c_str());
  SSL_CTX_set_options(context_, SSL_OP_NO_SSLv3);
  SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  session_ = SSL_new(context_);
  logger_.Trace("SSL struct created: ssl=%p", static_cast<void*>(session_));
  if (session_ == nullptr) return false;
  const std::string& host = address_.GetHost();
  // The certificate must name the host; a numeric host is matched against the IP addresses.
  SSL_set_hostflags(session_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (SSL_set1_host(session_, host.c_str()) != 1) return false;
  SSL_set_tlsext_host_name(session_, host.c_str());
  return true;
}

bool TlsSocket::StartHandshake() {
  if (!InitializeOpenSSL() || SSL_set_fd(session_, socket_->native_handle()) != 1) {
    FailHandshake();
    return false;
  }
  SSL_set_connect_state(session_);
  return true;
}

TlsSocket::HandshakeProgress TlsSocket::ContinueHandshake() {
  if (session_ == nullptr) return HandshakeProgress::Failed;
  ERR_clear_error();
  int result = 0;
  {
    SigpipeGuard guard;
    result = SSL_connect(session_);
  }
  if (result == 1) return HandshakeProgress::Done;
  const int error = SSL_get_error(session_, result);
  if (error == SSL_ERROR_WANT_READ) return HandshakeProgress::WantRead;
  if (error == SSL_ERROR_WANT_WRITE) return HandshakeProgress::WantWrite;
  logger_.Warning("SSL_connect failed: error=%d", error);
  FailHandshake();
  return HandshakeProgress::Failed;
}

// The TLS objects stay until the transport is closed or destroyed; only the TCP socket closes,
// so no listener hears of a connection that never stood.
void TlsSocket::FailHandshake() {
  try {
    TcpSocket::CloseInternal(true);
  } catch (const boost::system::system_error& error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error.code()), "Failed to close socket");
  }
}

bool TlsSocket::InitializeConnected() {
  const int descriptor = socket_->native_handle();
  const int flags = ::fcntl(descriptor, F_GETFL, 0);
  if (flags < 0 || !SetDescriptorBlocking(descriptor, false) || !StartHandshake()) {
    FailHandshake();
    return false;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::microseconds(GetConnectTimeout().GetMicroseconds());
  for (;;) {
    const HandshakeProgress progress = ContinueHandshake();
    if (progress == HandshakeProgress::Done) break;
    if (progress == HandshakeProgress::Failed) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd wait{descriptor, static_cast<short>(progress == HandshakeProgress::WantRead ? POLLIN : POLLOUT), 0};
    const int ready = left > 0 ? ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) : 0;
    if (ready == 0) {
      logger_.Warning("SSL_connect failed: error=%d; timed out after %s", SSL_ERROR_WANT_READ,
                      GetConnectTimeout().ToString().c_str());
      FailHandshake();
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      FailHandshake();
      return false;
    }
  }
  if ((flags & O_NONBLOCK) == 0 && !SetDescriptorBlocking(descriptor, true)) {
    FailHandshake();
    return false;
  }
  return true;
}

std::size_t TlsSocket::SendInternal(const void* data, std::size_t length) {
  if (session_ == nullptr || length == 0) return 0;
  ERR_clear_error();
  int result = 0;
  {
    SigpipeGuard guard;
    result = SSL_write(session_, data, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
  }
  if (result > 0) return static_cast<std::size_t>(result);
  const int error = SSL_get_error(session_, result);
  if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) {
    logger_.Warning("SSL_write failed: error=%d", error);
    CloseImpl(true);
  }
  return 0;
}

std::size_t TlsSocket::ReceiveInternal(void* data, std::size_t length) {
  if (session_ == nullptr || length == 0) return 0;
  ERR_clear_error();
  const int result = SSL_read(session_, data, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
  if (result > 0) return static_cast<std::size_t>(result);
  const int error = SSL_get_error(session_, result);
  if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
    logger_.Warning("SSL_read failed: error=%d", error);
    CloseImpl(true);
  }
  return 0;
}

bool TlsSocket::CloseInternal(bool force) {
  if (session_ == nullptr) return false;
  if (force) {
    SSL_set_shutdown(session_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
  } else if (socket_->is_open()) {
    SigpipeGuard guard;
    SSL_shutdown(session_);
  }
  if (context_ != nullptr) {
    logger_.Trace("Free SSL context: context=%p", static_cast<void*>(context_));
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  logger_.Trace("Free SSL struct: ssl=%p", static_cast<void*>(session_));
  SSL_free(session_);
  session_ = nullptr;
  return TcpSocket::CloseInternal(force);
}

}  // namespace zarn
