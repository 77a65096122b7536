#include "service_message_interchange/comm_service_connection.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Thread.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "authentication/online_state_monitor.h"
#include "fundamentals/random_seed.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/wait_while.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"
#include "service_message_interchange/generic_zarn_pb.h"

namespace tavrel::service_message_interchange::internals {

using error_handling::TracedError;
using service_library::Logger;
using namespace std::chrono_literals;

namespace {

const auto& connectionClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;

std::string durationText(std::chrono::milliseconds duration) { return std::to_string(duration.count()) + "ms"; }

// Whether a line of /proc/net/tcp{,6} is a listener on the port at a loopback or any address,
// and whose it is.
bool listenerOfPort(const std::string& line, std::uint16_t port, unsigned& uid) {
  std::istringstream fields(line);
  std::string slot, local, remote, state, queues, timer, retransmits;
  if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) return false;
  const auto colon = local.rfind(':');
  if (colon == std::string::npos || state != "0A") return false;
  if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) return false;
  const std::string address = local.substr(0, colon);
  return address == "0100007F" || address.find_first_not_of('0') == std::string::npos ||
         address == "0000000000000000FFFF00000100007F" || address == "00000000000000000000000001000000";
}

}  // namespace

bool listenerOwnedByCurrentUser(std::uint16_t port) {
  bool found = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
      unsigned uid = 0;
      try {
        if (!listenerOfPort(line, port, uid)) continue;
      } catch (const std::exception&) {
        continue;
      }
      if (uid != ::getuid()) return false;
      found = true;
    }
  }
  return found;
}

CommServiceConnection::MessageHandling::MessageHandling(std::string name, SendFunction send,
                                                        ResponseValidator validator, std::chrono::milliseconds timeout,
                                                        std::uint8_t attempts, SequenceNumberType original)
    : messageName(std::move(name)),
      sendFunction(std::move(send)),
      responseValidator(std::move(validator)),
      timeout(timeout),
      attemptsLeft(attempts),
      originalSequenceNumber(original) {}

CommServiceConnection::CommServiceConnection(std::unique_ptr<ServiceLauncher> launcher,
                                             const authentication::UserOnlineState& onlineState, std::uint16_t port,
                                             std::chrono::milliseconds connectTimeout, std::uint8_t reconnectAttempts)
    : serviceLauncher_(std::move(launcher)),
      port_(port),
      socketReactor_(connectionLock_, socket_),
      sequenceNumberGenerator_(static_cast<std::uint32_t>(fundamentals::drawRandomSeed())),
      onlineState_(onlineState),
      connectTimeout_(connectTimeout),
      reconnectAttempts_(reconnectAttempts) {
  connect(&socketReactor_, &CommServiceSocketReactor::socketClosed, this, &CommServiceConnection::startReconnectThread,
          Qt::DirectConnection);
  connect(&socketReactor_, &CommServiceSocketReactor::socketClosed, this, &CommServiceConnection::disconnected,
          Qt::DirectConnection);
  connect(&socketReactor_, &CommServiceSocketReactor::socketError, this, &CommServiceConnection::startReconnectThread,
          Qt::DirectConnection);
  connect(&socketReactor_, &CommServiceSocketReactor::socketError, this, &CommServiceConnection::disconnected,
          Qt::DirectConnection);
  connect(&socketReactor_, &CommServiceSocketReactor::socketReadable, this, &CommServiceConnection::readMessages,
          Qt::DirectConnection);
  connect(&socketReactor_, &CommServiceSocketReactor::socketWritable, this, &CommServiceConnection::sendMessages,
          Qt::DirectConnection);
  connect(&requestCoordinator_, &RequestCoordinator::requestTimedOut, this, &CommServiceConnection::queueResendMessage,
          Qt::DirectConnection);
}

CommServiceConnection::~CommServiceConnection() {
  if (reconnectThread_ && reconnectThread_->isRunning()) {
    stopRequested_ = true;
    reconnectThread_->join();
  }
  if (socketReactor_.isRunning()) socketReactor_.stop();
  Logger::Debug("CommServiceConnection destroyed.");
}

SequenceNumberType CommServiceConnection::nextSequenceNumber() { return sequenceNumbers_(sequenceNumberGenerator_); }

bool CommServiceConnection::isConnected() const {
  std::lock_guard lock(const_cast<std::recursive_timed_mutex&>(connectionLock_));
  return connected_;
}

void CommServiceConnection::start() {
  std::unique_lock lock(connectionLock_);
  if (connected_) {
    Logger::Debug("Already connected to Communication Service.");
    stopRequested_ = false;
    return;
  }
  try {
    startCommService(true);
    connectToCommService();
    if (!socketReactor_.isRunning()) startSocketReactor();
    connected_ = true;
    lock.unlock();
    stopRequested_ = false;
    emit connected();
  } catch (const std::exception& e) {
    if (lock.owns_lock()) lock.unlock();
    Logger::Error("Could not start or connect to Communication Service! {}", e.what());
    stopRequested_ = false;
    startReconnectThread();
  }
}

void CommServiceConnection::startCommService(bool asService) {
  if (serviceLauncher_->isRunning()) return;
  Logger::Info("Starting Communication Service as {}.", asService ? "service" : "process");
  if (asService ? !serviceLauncher_->startAsService() : !serviceLauncher_->startAsProcess())
    throw TracedError(asService ? "Service manager could not start the service!"
                                : "Service manager could not start the process!");
}

void CommServiceConnection::connectToCommService() {
  const auto started = connectionClock.now();
  while (connectTimeout_.count() == 0 || connectionClock.now() - started < connectTimeout_) {
    Logger::Info("Connecting to Communication Service.");
    try {
      socket_.close();
    } catch (const Poco::Exception&) {}
    try {
      socket_.connect(Poco::Net::SocketAddress("127.0.0.1", port_), Poco::Timespan(0, 50000));
      // Another user's listener could read what we send (a client secret among it).
      if (!listenerOwnedByCurrentUser(port_)) {
        socket_.close();
        throw TracedError("The listener on port " + std::to_string(port_) + " does not belong to this user.");
      }
      const int flags = ::fcntl(socket_.impl()->sockfd(), F_GETFD);
      if (flags >= 0) ::fcntl(socket_.impl()->sockfd(), F_SETFD, flags | FD_CLOEXEC);
      return;
    } catch (const Poco::TimeoutException& e) {
      Logger::ExceptionWarning(e, "Unable to establish socket connection!");
    } catch (const Poco::Exception& e) {
      Logger::ExceptionWarning(e, "Unable to establish socket connection!");
      std::this_thread::sleep_for(50ms);
    }
  }
  Logger::Error("Comm Service connection timeout ({}) exceeded.", durationText(connectTimeout_));
  throw TracedError("Unable to establish socket connection!");
}

void CommServiceConnection::startSocketReactor() {
  reader_ = std::make_unique<GenericZarnPbReader>(socket_);
  socketReactor_.start();
}

void CommServiceConnection::stopSocketReactor() {
  if (socketReactor_.isRunning()) socketReactor_.stop();
  std::lock_guard lock(connectionLock_);
  reader_.reset();
}

bool CommServiceConnection::armWritable() {
  if (socketReactor_.enableSocketWritableNotificationOnce()) return true;
  Logger::Warning("Tried to enable socket writable notification on deleted socket reactor");
  return false;
}

SequenceNumberType CommServiceConnection::queueGenericMessage(const std::string& name, SendFunction send,
                                                              ResponseValidator validator,
                                                              std::chrono::milliseconds timeout,
                                                              std::uint8_t attempts) {
  if (stopRequested_) {
    Logger::Warning("The connection is stopping. Message '{}' will not be scheduled.", name);
    return 0;
  }
  if (!onlineState_.isUserLoggedIn()) {
    Logger::Warning("User is logged out. Message '{}' will not be scheduled.", name);
    return 0;
  }
  std::lock_guard lock(connectionLock_);
  if (stopRequested_) {
    Logger::Info("The connection is stopping. Message '{}' will not be scheduled.", name);
    return 0;
  }
  if (!connected_) {
    Logger::Warning("No connection to Communication Service. Message '{}' will not be scheduled.", name);
    return 0;
  }
  const SequenceNumberType original = validator ? nextSequenceNumber() : 0;
  messageQueue_.emplace_back(name, std::move(send), std::move(validator), timeout, attempts, original);
  if (!armWritable()) return 0;
  return original;
}

CommServiceConnection::ResponseValidator CommServiceConnection::defaultResponseValidator(const std::string& name) {
  return [name](const Header& header, const std::vector<char>&) {
    if (header.code() == Header::OK || header.code() == Header::ACCEPTED) {
      Logger::Info("'{}' [rseq: {}] was successful.", name, header.rseq());
      return true;
    }
    Logger::Warning("'{}' [rseq: {}] failed with code: {}", name, header.rseq(), static_cast<int>(header.code()));
    problem_reporter::legacy::ProblemReporter::Instance().errorResponseFromCommunicationService(
        name, static_cast<std::uint32_t>(header.code()),
        header.has_description() ? header.description() : "(unspecified)");
    return false;
  };
}

SequenceNumberType CommServiceConnection::queueStartGameSessionRequest(std::uint32_t pid,
                                                                       fundamentals::OverlaySupport overlaySupport,
                                                                       std::chrono::milliseconds timeout,
                                                                       std::uint8_t attempts) {
  return queueGenericMessage(
      "StartGameSessionRequest",
      [this, pid, overlaySupport](SequenceNumberType oseq) {
        return CommProtocolWriter(socket_).sendStartGameSessionRequest(oseq, pid, overlaySupport);
      },
      defaultResponseValidator("StartGameSessionRequest"), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueStartStorageSynchronizationRequest(
    const StorageLocations& locations, const std::string& clientId, const std::string& clientSecret,
    std::uint64_t installationId, cs::SynchronizationPolicy policy, std::uint32_t modifierFlags,
    std::chrono::milliseconds timeout, std::uint8_t attempts) {
  return queueGenericMessage(
      "StartStorageSynchronizationRequest",
      [=, this](SequenceNumberType oseq) {
        return CommProtocolWriter(socket_).sendStartStorageSynchronizationRequest(
            oseq, locations, clientId, clientSecret, installationId, policy, modifierFlags);
      },
      defaultResponseValidator("StartStorageSynchronizationRequest"), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueSubscribeTopicRequest(const std::string& topic,
                                                                     std::chrono::milliseconds timeout,
                                                                     std::uint8_t attempts) {
  auto validator = [this, topic, base = defaultResponseValidator("SubscribeTopicRequest")](
                       const Header& header, const std::vector<char>& content) {
    if (!base(header, content)) return false;
    wb::SubscribeTopicResponse response;
    if (!GenericZarnPbReader::genericParse(content, header, response, "SubscribeTopicResponse",
                                           fundamentals::nullopt)) {
      Logger::Error("Could not parse SubscribeTopicResponse [rseq: {}]!", header.rseq());
      return false;
    }
    if (response.topic() == topic) return true;
    Logger::Error("SubscribeTopicResponse [rseq: {}] contained a different topic ({}) than expected ({})!",
                  header.rseq(), response.topic(), topic);
    return false;
  };
  return queueGenericMessage(
      "SubscribeTopicRequest",
      [this, topic](SequenceNumberType oseq) {
        return PusherProtocolWriter(socket_).sendSubscribeTopicRequest(oseq, topic);
      },
      std::move(validator), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueOverlayFrontendInitDataResponse(std::uint32_t rseq, Header_Code code,
                                                                               const std::string& data,
                                                                               const std::string& errorText) {
  return queueGenericMessage(
      "OverlayFrontendInitDataResponse",
      [=, this](SequenceNumberType) {
        return OverlayProtocolWriter(socket_).sendOverlayFrontendInitDataResponse(rseq, code, data, errorText);
      },
      nullptr, 0ms, 0);
}

SequenceNumberType CommServiceConnection::queueClientToOverlayRequest(std::uint32_t pid, const std::string& data,
                                                                      std::chrono::milliseconds timeout,
                                                                      std::uint8_t attempts) {
  return queueGenericMessage(
      "ClientToOverlayRequest",
      [=, this](SequenceNumberType oseq) {
        return OverlayProtocolWriter(socket_).sendClientToOverlayRequest(oseq, pid, data);
      },
      defaultResponseValidator("ClientToOverlayRequest"), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueOverlayToClientResponse(std::uint32_t rseq, Header_Code code,
                                                                       const std::string& data,
                                                                       const std::string& errorText) {
  return queueGenericMessage(
      "OverlayToClientResponse",
      [=, this](SequenceNumberType) {
        return OverlayProtocolWriter(socket_).sendOverlayToClientResponse(rseq, code, data, errorText);
      },
      nullptr, 0ms, 0);
}

SequenceNumberType CommServiceConnection::queueAbortStorageSynchronizationRequest(const std::string& clientId,
                                                                                  std::chrono::milliseconds timeout,
                                                                                  std::uint8_t attempts) {
  return queueGenericMessage(
      "AbortStorageSynchronizationRequest",
      [this, clientId](SequenceNumberType oseq) {
        return CommProtocolWriter(socket_).sendAbortStorageSynchronizationRequest(oseq, clientId);
      },
      defaultResponseValidator("AbortStorageSynchronizationRequest"), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueConfigureEnvironmentRequest(cs::Region region,
                                                                           cs::EnvironmentType environment,
                                                                           std::chrono::milliseconds timeout,
                                                                           std::uint8_t attempts) {
  return queueGenericMessage(
      "ConfigureEnvironmentRequest",
      [=, this](SequenceNumberType oseq) {
        return CommProtocolWriter(socket_).sendConfigureEnvironmentRequest(oseq, region, environment);
      },
      defaultResponseValidator("ConfigureEnvironmentRequest"), timeout, attempts);
}

SequenceNumberType CommServiceConnection::queueGameJoinRequestNotification(std::uint64_t inviterId,
                                                                           const std::string& clientId,
                                                                           const std::string& connectionString) {
  return queueGenericMessage(
      "GameJoinRequestNotification",
      [=, this](SequenceNumberType) {
        return CommProtocolWriter(socket_).sendGameJoinRequestNotification(inviterId, clientId, connectionString);
      },
      nullptr, 0ms, 0);
}

void CommServiceConnection::sendMessages() {
  Failures failures;
  try {
    std::lock_guard lock(connectionLock_);
    while (!messageQueue_.empty()) {
      const MessageHandling head = messageQueue_.front();
      if (!sendMessage(head, failures)) break;
      messageQueue_.pop_front();
    }
  } catch (const std::exception& e) {
    Logger::Error("Error while sending messages to Comm Service: {}", e.what());
  }
  emitFailures(failures);
}

bool CommServiceConnection::sendMessage(const MessageHandling& record, Failures& failures) {
  if (!onlineState_.isUserLoggedIn()) {
    Logger::Warning("User is logged out. Message '{}' will not be sent.", record.messageName);
    if (record.isRequest()) failures.push_back(record);
    return true;
  }
  const SequenceNumberType oseq =
      !record.isRequest() ? 0
                          : (record.useOriginalSequenceNumber ? record.originalSequenceNumber : nextSequenceNumber());
  Logger::Info("Sending {} [oseq: {}] to Communication Service.", record.messageName, oseq);
  const bool sent = record.sendFunction(oseq);
  if (sent && record.isRequest()) {
    requestCoordinator_.addRequest(oseq, record.responseValidator, static_cast<std::uint32_t>(record.timeout.count()));
    pendingRequests_.emplace(oseq, record);
  }
  return sent;
}

void CommServiceConnection::readMessages() {
  {
    std::lock_guard lock(connectionLock_);
    Logger::Debug("Reading from Comm Service socket: {} available bytes.", socket_.available());
  }
  while (readMessage() == 0) {
    std::lock_guard lock(connectionLock_);
    if (!reader_ || !reader_->hasData()) break;
  }
}

std::uint32_t CommServiceConnection::readMessage() {
  std::unique_lock lock(connectionLock_);
  if (!reader_) return ConnectionLost;
  Header header;
  std::vector<char> content;
  const std::uint32_t code = reader_->readWholePacket(header, content, 1);
  if (code >= ReadFailed && code <= ConnectionLost) {
    Logger::Error("Error reading message from Communication Service. Code: {}", code);
    return code;
  }
  if (code == MoreDataNeeded) return code;
  if (code != FrameRead) throw TracedError("Unknown read response code: " + std::to_string(code));
  if (header.oseq() != 0) {
    lock.unlock();
    handleRequest(header, content);
  } else if (header.rseq() != 0) {
    MessageHandling record;
    const bool succeeded = handleResponse(record, header.rseq(), header, content);
    lock.unlock();
    if (succeeded) emit requestSucceeded(record.originalSequenceNumber, record.messageName);
  } else {
    lock.unlock();
    emit messageReceived(header, content);
  }
  return FrameRead;
}

bool CommServiceConnection::handleResponse(MessageHandling& record, std::uint32_t rseq, const Header& header,
                                           const std::vector<char>& content) {
  if (!requestCoordinator_.hasRequest(rseq)) {
    Logger::Warning("Received response [rseq: {}] to a non-existent request!", rseq);
    return false;
  }
  if (!requestCoordinator_.handleResponse(header, content)) {
    // The request is resent or fails now; its time-out must not report it a second time.
    requestCoordinator_.removeRequest(rseq);
    queueResendMessage(rseq);
    return false;
  }
  const auto found = pendingRequests_.find(rseq);
  if (found != pendingRequests_.end()) {
    record = std::move(found->second);
    pendingRequests_.erase(found);
  }
  return true;
}

void CommServiceConnection::queueResendMessage(SequenceNumberType seqNum) {
  std::unique_lock lock(connectionLock_);
  const auto found = pendingRequests_.find(seqNum);
  if (found == pendingRequests_.end()) {
    // Already answered, resent or failed: nothing is left to report.
    Logger::Debug("No pending request [oseq: {}] to resend.", seqNum);
    return;
  }
  MessageHandling record = std::move(found->second);
  pendingRequests_.erase(found);
  if (record.attemptsLeft > 0) {
    if (!stopRequested_ && onlineState_.isUserLoggedIn() && connected_) {
      Logger::Warning("Queuing request {} [original oseq: {}; previous oseq: {}] to be resent. Attempts left: {}.",
                      record.messageName, record.originalSequenceNumber, seqNum, record.attemptsLeft);
      record.useOriginalSequenceNumber = false;
      --record.attemptsLeft;
      messageQueue_.push_back(std::move(record));
      armWritable();
      return;
    }
    const char* reason = !onlineState_.isUserLoggedIn() ? "User is logged out"
                         : !connected_                  ? "No connection to CommunicationService"
                                                        : "The connection is stopping";
    Logger::Warning("{}. Message '{}' will not be resent.", reason, record.messageName);
    lock.unlock();
    emit requestFailed(record.originalSequenceNumber, record.messageName);
    return;
  }
  lock.unlock();
  Logger::Error("Request {} [original oseq: {}; last attempt's oseq: {}] failed!", record.messageName,
                record.originalSequenceNumber, seqNum);
  emit requestFailed(record.originalSequenceNumber, record.messageName);
}

void CommServiceConnection::clearTimedOutRequests() {
  std::lock_guard lock(connectionLock_);
  requestCoordinator_.clearTimedOutRequests();
}

void CommServiceConnection::handleRequest(const Header& header, const std::vector<char>& content) {
  if (header.sort() == ov::MESSAGE_SORT) {
    if (handleRequestFromOverlay(header, content)) return;
  } else {
    Logger::Warning("Could not handle a request with sort -- {}, type -- {}, oseq -- {}.", header.sort(), header.type(),
                    header.oseq());
  }
  const std::string name =
      "[sort -- " + std::to_string(header.sort()) + ", type -- " + std::to_string(header.type()) + "]";
  handleGenericRequestError(header, name, name, "unknown request", Header::NOT_IMPLEMENTED, false);
}

bool CommServiceConnection::handleRequestFromOverlay(const Header& header, const std::vector<char>& content) {
  if (header.type() == ov::OVERLAY_TO_CLIENT_REQUEST) {
    ov::OverlayToClientRequest request;
    if (GenericZarnPbReader::genericParse(content, header, request, "OverlayToClientRequest", fundamentals::nullopt)) {
      emit overlayToClientRequestReceived(header.oseq(), request);
    } else {
      handleGenericRequestError(header, "OverlayToClientRequest", "OverlayToClientResponse", "parsing error",
                                Header::BAD_REQUEST, true);
    }
    return true;
  }
  if (header.type() == ov::OVERLAY_FRONTEND_INIT_DATA_REQUEST) {
    ov::OverlayFrontendInitDataRequest request;
    if (GenericZarnPbReader::genericParse(content, header, request, "OverlayFrontendInitDataRequest",
                                          fundamentals::nullopt)) {
      emit overlayFrontendInitDataRequestReceived(header.oseq(), request);
    } else {
      handleGenericRequestError(header, "OverlayFrontendInitDataRequest", "OverlayFrontendInitDataResponse",
                                "parsing error", Header::BAD_REQUEST, true);
    }
    return true;
  }
  Logger::Warning("Could not handle a request from overlay with sort -- {}, type -- {}, oseq -- {}.", header.sort(),
                  header.type(), header.oseq());
  return false;
}

void CommServiceConnection::handleGenericRequestError(const Header& header, const std::string& requestName,
                                                      const std::string& responseName, const std::string& errorText,
                                                      Header_Code code, bool overlay) {
  Logger::Warning("Failed to handle {} ({}), queuing error response.", requestName, errorText);
  const std::string description = requestName + ": " + errorText;
  queueGenericMessage(
      responseName,
      [this, header, code, description, overlay](SequenceNumberType) {
        if (overlay) return OverlayProtocolWriter(socket_).sendGenericResponse(header, code, description);
        return GenericZarnPbWriter(socket_, header.sort()).sendGenericResponse(header, code, description);
      },
      nullptr, 0ms, 0);
}

void CommServiceConnection::startReconnectThread() {
  std::unique_lock lock(connectionLock_, std::defer_lock);
  if (!lock.try_lock_for(1s) || (reconnectThread_ && reconnectThread_->isRunning())) {
    Logger::Info("Reconnecting to Communication Service is already in progress.");
    return;
  }
  if (reconnectThread_) reconnectThread_->join();
  reconnectThread_ = std::make_unique<Poco::Thread>("Comm Service Reconnect");
  reconnectThread_->startFunc([this] {
    try {
      reconnectWithManyAttempts();
    } catch (const TracedError& e) {
      Logger::Error("Error reconnecting to Communication Service: {}", e.message());
      emit connectingFailed(e);
    } catch (const std::exception& e) {
      Logger::Error("Error reconnecting to Communication Service: {}", e.what());
    }
  });
}

void CommServiceConnection::reconnectWithManyAttempts() {
  std::uint8_t attempts = reconnectAttempts_;
  stopSocketReactor();
  while (attempts > 0) {
    try {
      reconnect(attempts != 1);
      if (stopRequested_) {
        Logger::Info("Reconnecting to Communication Service aborted.");
        return;
      }
      emit connected();
      return;
    } catch (const std::exception& e) {
      Logger::Error("Reconnect attempt failed (attempts left: {})! {}", attempts, e.what());
      --attempts;
    }
  }
  throw TracedError("Failed to reconnect to Communication Service after " + std::to_string(reconnectAttempts_) +
                    " attempts with reconnect interval " + durationText(connectTimeout_) + ".");
}

CommServiceConnection::Failures CommServiceConnection::dropPendingRequests() {
  Failures failures;
  for (auto& [oseq, record] : pendingRequests_) failures.push_back(std::move(record));
  pendingRequests_.clear();
  requestCoordinator_.clearRequests();
  return failures;
}

void CommServiceConnection::emitFailures(const Failures& failures) {
  for (const auto& record : failures) {
    Logger::Warning("Request {} [original oseq: {}] was dropped.", record.messageName, record.originalSequenceNumber);
    emit requestFailed(record.originalSequenceNumber, record.messageName);
  }
}

void CommServiceConnection::reconnect(bool asService) {
  if (stopRequested_) return;
  // The reactor thread may be waiting for the lock: stop it before taking the lock.
  stopSocketReactor();
  std::unique_lock lock(connectionLock_, std::defer_lock);
  if (!lock.try_lock_for(1s)) {
    fundamentals::waitWhile([&] { return !stopRequested_ && !lock.try_lock_for(1s); }, connectionClock, 0s, 24h);
    if (stopRequested_) {
      if (lock.owns_lock()) lock.unlock();
      return;
    }
  }
  Failures failures;
  try {
    if (!stopRequested_) {
      failures = dropPendingRequests();
      connected_ = false;
      reader_.reset();
      socket_.close();
    }
    if (!stopRequested_) {
      startCommService(asService);
      if (!stopRequested_) connectToCommService();
      if (stopRequested_) {
        socket_.close();
      } else {
        if (!socketReactor_.isRunning()) startSocketReactor();
        connected_ = true;
        Logger::Info("Reconnected to Communication Service successfully!");
      }
    }
  } catch (...) {
    lock.unlock();
    emitFailures(failures);
    throw;
  }
  lock.unlock();
  emitFailures(failures);
  // Messages queued before the link went down are written now.
  std::lock_guard relock(connectionLock_);
  if (connected_ && !messageQueue_.empty()) armWritable();
}

void CommServiceConnection::stop(bool killService) {
  Logger::Info("Stopping Communication Service interface. The service {} be killed.",
               killService ? "will" : "will not");
  stopRequested_ = true;
  Failures failures;
  std::unique_lock lock(connectionLock_);
  if (!messageQueue_.empty()) {
    if (killService) {
      Logger::Info("Discarding {} pending messages because Communication Service will be killed.",
                   messageQueue_.size());
      for (const auto& record : messageQueue_) {
        if (record.isRequest()) failures.push_back(record);
      }
      messageQueue_.clear();
    } else {
      Logger::Info("Waiting for {} pending messages to be sent to Communication Service.", messageQueue_.size());
      if (!socketReactor_.enableSocketWritableNotificationOnce()) {
        Logger::Error("Could not send pending messages: couldn't enable socket writable notification");
      } else {
        lock.unlock();
        try {
          fundamentals::waitWhile(
              [this] {
                std::lock_guard guard(connectionLock_);
                return !messageQueue_.empty();
              },
              connectionClock, 100ms, 10s);
          Logger::Info("Messages have been sent; continuing Communication Service interface shutdown.");
        } catch (const std::exception&) {
          Logger::Error("Timed out while waiting for pending messages to be sent.");
        }
        lock.lock();
      }
    }
  }
  lock.unlock();
  // Without the lock: a reactor-thread step may be waiting for it, and stopping joins that thread.
  try {
    stopSocketReactor();
  } catch (const Poco::Exception& e) {
    Logger::ExceptionWarning(e, "Exception while stopping Communication Service and socket reactor.");
  }
  lock.lock();
  for (auto& record : dropPendingRequests()) failures.push_back(std::move(record));
  connected_ = false;
  try {
    socket_.close();
  } catch (const Poco::Exception& e) {
    Logger::ExceptionWarning(e, "Exception while stopping Communication Service and socket reactor.");
  }
  if (killService) serviceLauncher_->stop();
  lock.unlock();
  emitFailures(failures);
  emit disconnected();
}

}  // namespace tavrel::service_message_interchange::internals
