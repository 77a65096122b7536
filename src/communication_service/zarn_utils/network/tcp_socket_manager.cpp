#include "communication_service/zarn_utils/network/tcp_socket_manager.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>

#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/tcp_socket.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::uint64_t kDefaultManagerConnectTimeoutMicroseconds = 30ULL * 1000 * 1000;
constexpr int kListenBacklog = 128;

}  // namespace

struct TcpSocketManager::AsioParts {
  explicit AsioParts(boost::asio::io_context& context) : workGuard(context.get_executor()), resolver(context) {}

  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> workGuard;
  boost::asio::ip::tcp::resolver resolver;
};

struct TcpSocketManager::Acceptor {
  ServiceEndpoint endpoint;
  std::shared_ptr<ITcpSocketManagerListener> listener;
  std::shared_ptr<boost::asio::ip::tcp::acceptor> socket;
};

struct TcpSocketManager::Connector {
  Connector(const ServiceEndpoint& target, std::shared_ptr<ITcpSocketManagerListener> targetListener,
            boost::asio::io_context& context)
      : endpoint(target), listener(std::move(targetListener)), deadline(context) {}

  ServiceEndpoint endpoint;
  std::shared_ptr<ITcpSocketManagerListener> listener;
  std::shared_ptr<TcpSocket> socket;
  boost::asio::steady_timer deadline;
  boost::asio::ip::tcp::endpoint connectedTo;
  // Set once the outcome was reported; completions that arrive later do nothing.
  bool finished = false;
};

TcpSocketManager::TcpSocketManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                   IDataProcessorManager* dataProcessorManager, Scheduler* scheduler)
    : SelfRegisteringDataProcessor(dataProcessorManager),
      logger_(name, loggerRoot),
      loggerRoot_(std::move(loggerRoot)),
      dataProcessorManager_(dataProcessorManager),
      scheduler_(scheduler),
      ioContext_(std::make_shared<boost::asio::io_context>()),
      asio_(std::make_unique<AsioParts>(*ioContext_)),
      connectTimeout_(kDefaultManagerConnectTimeoutMicroseconds) {}

// Pending completions hold the connectors and acceptors, which hold sockets, which hold the
// I/O context: every operation is aborted and its completion run once, so that nothing is
// left referring to this manager.
TcpSocketManager::~TcpSocketManager() {
  shuttingDown_ = true;
  boost::system::error_code ignored;
  for (auto& [endpoint, acceptor] : acceptors_) acceptor->socket->close(ignored);
  for (const auto& connector : connectors_) {
    connector->finished = true;
    connector->deadline.cancel();
    if (connector->socket) connector->socket->GetSocket()->close(ignored);
  }
  asio_->resolver.cancel();
  try {
    ioContext_->restart();
    ioContext_->poll();
  } catch (const boost::system::system_error& error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error.code()), "Failed to finish pending socket operations");
  }
  connectors_.clear();
  acceptors_.clear();
  asio_.reset();
}

void TcpSocketManager::ProcessData() { ioContext_->poll(); }

bool TcpSocketManager::StartListening(const ServiceEndpoint& endpoint,
                                      std::shared_ptr<ITcpSocketManagerListener> listener) {
  const std::string address = endpoint.ToString();
  logger_.Debug("Request to start listening: listenAddress=%s", address.c_str());
  if (endpoint.IsSecure()) {
    logger_.Warning("Listening on TLS is not implemented; listenAddress=%s", address.c_str());
    return false;
  }
  if (acceptors_.count(endpoint) != 0) {
    logger_.Warning("Listening is already in progress; listenAddress=%s", address.c_str());
    return false;
  }
  auto socket = std::make_shared<boost::asio::ip::tcp::acceptor>(*ioContext_);
  boost::system::error_code error;
  const auto ip = boost::asio::ip::make_address(endpoint.GetHost(), error);
  if (!error) {
    const boost::asio::ip::tcp::endpoint local(ip, endpoint.GetPort());
    socket->open(local.protocol(), error);
    if (!error) socket->set_option(boost::asio::socket_base::reuse_address(true), error);
    if (!error) socket->bind(local, error);
    if (!error) socket->listen(kListenBacklog, error);
  }
  if (error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to start listening; listenAddress=%s", address.c_str());
    return false;
  }
  auto acceptor = std::make_shared<Acceptor>(Acceptor{endpoint, std::move(listener), std::move(socket)});
  acceptors_.emplace(endpoint, acceptor);
  AcceptNext(acceptor);
  logger_.Debug("Started listening: listenAddress=%s", address.c_str());
  return true;
}

void TcpSocketManager::AcceptNext(const std::shared_ptr<Acceptor>& acceptor) {
  auto socket = TcpSocket::Create(
      loggerRoot_, SocketAddress(acceptor->endpoint.GetHost(), acceptor->endpoint.GetPort()), ioContext_, scheduler_);
  acceptor->socket->async_accept(*socket->GetSocket(),
                                 [this, acceptor, socket](const boost::system::error_code& error) {
                                   if (shuttingDown_) return;
                                   if (error) {
                                     logger_.Warning(ContextLogger::ErrorWrapper(error), "AcceptHandler");
                                   } else {
                                     AcceptHandlerImpl(acceptor, socket);
                                   }
                                   if (acceptor->socket->is_open()) AcceptNext(acceptor);
                                 });
}

void TcpSocketManager::AcceptHandlerImpl(const std::shared_ptr<Acceptor>& acceptor,
                                         const std::shared_ptr<TcpSocket>& socket) {
  boost::system::error_code error;
  const auto peer = socket->GetSocket()->remote_endpoint(error);
  if (!error) socket->GetSocket()->non_blocking(true, error);
  if (error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error), "AcceptHandler::connectedSocket");
    return;
  }
  logger_.Debug("Accepted incomming connection from %s:%u", peer.address().to_string().c_str(),
                static_cast<unsigned>(peer.port()));
  if (acceptFilter_ && !acceptFilter_(static_cast<int>(socket->GetSocket()->native_handle()))) {
    logger_.Warning("Refused incomming connection from %s:%u", peer.address().to_string().c_str(),
                    static_cast<unsigned>(peer.port()));
    socket->GetSocket()->close(error);
    return;
  }
  socket->RegisterAsDataProcessor(dataProcessorManager_);
  if (acceptor->listener) acceptor->listener->OnConnectionEstablished(socket, true);
}

void TcpSocketManager::StopListening(const ServiceEndpoint& endpoint) {
  const auto entry = acceptors_.find(endpoint);
  if (entry == acceptors_.end()) {
    logger_.Warning("Unable to stop listening: not listening on specified address; listenAddress=%s",
                    endpoint.ToString().c_str());
    return;
  }
  entry->second->socket->close();  // throws a system error named after the failed close
  acceptors_.erase(entry);
  logger_.Debug("Stopped listening: listenAddress=%s", endpoint.ToString().c_str());
}

void TcpSocketManager::Connect(const ServiceEndpoint& endpoint, std::shared_ptr<ITcpSocketManagerListener> listener) {
  auto connector = std::make_shared<Connector>(endpoint, std::move(listener), *ioContext_);
  connectors_.insert(connector);
  connector->deadline.expires_after(std::chrono::microseconds(connectTimeout_.GetMicroseconds()));
  connector->deadline.async_wait([this, connector](const boost::system::error_code& error) {
    if (error || connector->finished) return;
    logger_.Warning("Connection timed out after %s: address=%s", connectTimeout_.ToString().c_str(),
                    connector->endpoint.ToString().c_str());
    FailConnection(connector);
  });
  asio_->resolver.async_resolve(
      endpoint.GetHost(), std::to_string(endpoint.GetPort()), boost::asio::ip::resolver_base::address_configured,
      [this, connector](const boost::system::error_code& error, boost::asio::ip::tcp::resolver::results_type results) {
        if (connector->finished) return;
        if (error) {
          logger_.Warning(ContextLogger::ErrorWrapper(error), "ResolveHandler");
          FailConnection(connector);
          return;
        }
        std::vector<std::string> addresses;
        for (const auto& entry : results) {
          addresses.push_back(
              SocketAddress(entry.endpoint().address().to_string(), entry.endpoint().port()).ToString());
        }
        const SocketAddress address(connector->endpoint.GetHost(), connector->endpoint.GetPort());
        if (connector->endpoint.IsSecure()) {
          auto socket = TlsSocket::Create(loggerRoot_, address, ioContext_, scheduler_);
          socket->SetCaFile(tlsCaFile_);
          connector->socket = socket;
        } else {
          connector->socket = TcpSocket::Create(loggerRoot_, address, ioContext_, scheduler_);
        }
        logger_.Debug("Resolved address %s to following ips %s", connector->endpoint.ToString().c_str(),
                      String::Join(addresses, ", ").c_str());
        boost::asio::async_connect(*connector->socket->GetSocket(), results,
                                   [this, connector](const boost::system::error_code& connectError,
                                                     const boost::asio::ip::tcp::endpoint& connectedTo) {
                                     if (connector->finished) return;
                                     if (connectError) {
                                       logger_.Warning(ContextLogger::ErrorWrapper(connectError), "ConnectHandler");
                                       FailConnection(connector);
                                       return;
                                     }
                                     connector->connectedTo = connectedTo;
                                     ConnectHandler(connector);
                                   });
      });
}

void TcpSocketManager::ConnectHandler(const std::shared_ptr<Connector>& connector) {
  boost::system::error_code error;
  connector->socket->GetSocket()->non_blocking(true, error);
  if (error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error), "ConnectHandler");
    FailConnection(connector);
    return;
  }
  auto tls = std::dynamic_pointer_cast<TlsSocket>(connector->socket);
  if (!tls) {
    FinishConnection(connector);
    return;
  }
  if (!tls->StartHandshake()) {
    logger_.Warning("Failed to initialize connected socket: address=%s", connector->endpoint.ToString().c_str());
    FailConnection(connector);
    return;
  }
  ContinueTlsHandshake(connector);
}

// The handshake advances whenever the socket is ready, so a slow server costs the main loop
// nothing; the connector's deadline bounds it.
void TcpSocketManager::ContinueTlsHandshake(const std::shared_ptr<Connector>& connector) {
  auto tls = std::static_pointer_cast<TlsSocket>(connector->socket);
  const TlsSocket::HandshakeProgress progress = tls->ContinueHandshake();
  if (progress == TlsSocket::HandshakeProgress::Done) {
    FinishConnection(connector);
    return;
  }
  if (progress == TlsSocket::HandshakeProgress::Failed) {
    logger_.Warning("Failed to initialize connected socket: address=%s", connector->endpoint.ToString().c_str());
    FailConnection(connector);
    return;
  }
  const auto wait = progress == TlsSocket::HandshakeProgress::WantRead ? boost::asio::socket_base::wait_read
                                                                       : boost::asio::socket_base::wait_write;
  tls->GetSocket()->async_wait(wait, [this, connector](const boost::system::error_code& error) {
    if (connector->finished) return;
    if (error) {
      logger_.Warning(ContextLogger::ErrorWrapper(error), "Failed to initialize connected socket: address=%s",
                      connector->endpoint.ToString().c_str());
      FailConnection(connector);
      return;
    }
    ContinueTlsHandshake(connector);
  });
}

void TcpSocketManager::FinishConnection(const std::shared_ptr<Connector>& connector) {
  connector->finished = true;
  connector->deadline.cancel();
  connectors_.erase(connector);
  connector->socket->RegisterAsDataProcessor(dataProcessorManager_);
  logger_.Debug(
      "Connected to address %s (%s)",
      SocketAddress(connector->connectedTo.address().to_string(), connector->connectedTo.port()).ToString().c_str(),
      connector->endpoint.ToString().c_str());
  if (connector->listener) connector->listener->OnConnectionEstablished(connector->socket, false);
}

void TcpSocketManager::FailConnection(const std::shared_ptr<Connector>& connector) {
  connector->finished = true;
  connector->deadline.cancel();
  connectors_.erase(connector);
  if (connector->socket) {
    boost::system::error_code ignored;
    connector->socket->GetSocket()->close(ignored);
  }
  if (connector->listener) connector->listener->OnConnectionFailed(connector->endpoint);
}

}  // namespace zarn
