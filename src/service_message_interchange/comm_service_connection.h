#pragma once
// `CommServiceConnection`: the client's TCP link to the communication service on 127.0.0.1. It
// starts the service when it does not run, queues outgoing messages and writes them when the
// socket can take them, gives every request a random sequence number and resends a failed request
// a bounded number of times under a fresh number, sorts incoming frames into responses, requests
// from the service and notifications, and reconnects on a thread of its own. Everything is
// reported through Qt signals, which run on the thread that emits them.
//
//   internals::CommServiceConnection connection(std::move(launcher), onlineState, 9977, 1500ms, 10);
//   QObject::connect(&connection, &CommServiceConnection::requestFailed, ..., Qt::DirectConnection);
//   connection.start();
//   auto oseq = connection.queueStartGameSessionRequest(pid, OverlaySupport::Enabled, 1500, 10);
//   connection.stop(false);
//
// Every request gets exactly one requestSucceeded or requestFailed, also when a reconnect, a stop
// or a sign-out drops it. The link connects only to a listener that the client's own user runs.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <Poco/Net/StreamSocket.h>

#include "error_handling/traced_error.h"
#include "fundamentals/overlay_support.h"
#include "protocols/communication_service.pb.h"
#include "protocols/header.pb.h"
#include "protocols/overlay_for_client.pb.h"
#include "service_message_interchange/comm_protocol.h"
#include "service_message_interchange/comm_service_launcher.h"
#include "service_message_interchange/comm_service_socket_reactor.h"
#include "service_message_interchange/request_coordinator.h"

namespace Poco {
class Thread;
}
namespace tavrel::authentication {
class UserOnlineState;
}

namespace tavrel::service_message_interchange::internals {

class GenericZarnPbReader;

class CommServiceConnection : public QObject {
  Q_OBJECT

public:
  using ResponseValidator = std::function<bool(const Header&, const std::vector<char>&)>;
  using SendFunction = std::function<bool(SequenceNumberType)>;

  struct MessageHandling {
    MessageHandling() = default;
    MessageHandling(std::string name, SendFunction send, ResponseValidator validator, std::chrono::milliseconds timeout,
                    std::uint8_t attempts, SequenceNumberType original);
    bool isRequest() const { return static_cast<bool>(responseValidator); }

    std::string messageName;
    SendFunction sendFunction;
    ResponseValidator responseValidator;
    std::chrono::milliseconds timeout{0};
    std::uint8_t attemptsLeft = 0;
    SequenceNumberType originalSequenceNumber = 0;
    bool useOriginalSequenceNumber = true;
  };

  CommServiceConnection(std::unique_ptr<ServiceLauncher> launcher, const authentication::UserOnlineState& onlineState,
                        std::uint16_t port, std::chrono::milliseconds connectTimeout, std::uint8_t reconnectAttempts);
  ~CommServiceConnection() override;

  void start();
  void stop(bool killService);
  bool isConnected() const;
  void clearTimedOutRequests();

  SequenceNumberType queueGenericMessage(const std::string& name, SendFunction send, ResponseValidator validator,
                                         std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueStartGameSessionRequest(std::uint32_t pid, fundamentals::OverlaySupport overlaySupport,
                                                  std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueStartStorageSynchronizationRequest(
      const StorageLocations& locations, const std::string& clientId, const std::string& clientSecret,
      std::uint64_t installationId, cs::SynchronizationPolicy policy, std::uint32_t modifierFlags,
      std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueSubscribeTopicRequest(const std::string& topic, std::chrono::milliseconds timeout,
                                                std::uint8_t attempts);
  SequenceNumberType queueOverlayFrontendInitDataResponse(std::uint32_t rseq, Header_Code code, const std::string& data,
                                                          const std::string& errorText);
  SequenceNumberType queueClientToOverlayRequest(std::uint32_t pid, const std::string& data,
                                                 std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueOverlayToClientResponse(std::uint32_t rseq, Header_Code code, const std::string& data,
                                                  const std::string& errorText);
  SequenceNumberType queueAbortStorageSynchronizationRequest(const std::string& clientId,
                                                             std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueConfigureEnvironmentRequest(cs::Region region, cs::EnvironmentType environment,
                                                      std::chrono::milliseconds timeout, std::uint8_t attempts);
  SequenceNumberType queueGameJoinRequestNotification(std::uint64_t inviterId, const std::string& clientId,
                                                      const std::string& connectionString);

  // Success for codes 200 and 202; otherwise a warning and a problem report.
  static ResponseValidator defaultResponseValidator(const std::string& name);

signals:
  void messageReceived(zarn::protocols::pb::Header header, std::vector<char> buffer);
  void connected();
  void connectingFailed(tavrel::error_handling::TracedError error);
  void disconnected();
  void requestFailed(tavrel::service_message_interchange::SequenceNumberType originalSeqNum, std::string requestName);
  void requestSucceeded(tavrel::service_message_interchange::SequenceNumberType originalSeqNum,
                        std::string requestName);
  void overlayFrontendInitDataRequestReceived(tavrel::service_message_interchange::SequenceNumberType sequenceNumber,
                                              protocols::overlay_for_client::OverlayFrontendInitDataRequest request);
  void overlayToClientRequestReceived(tavrel::service_message_interchange::SequenceNumberType sequenceNumber,
                                      protocols::overlay_for_client::OverlayToClientRequest request);

public slots:
  void queueResendMessage(tavrel::service_message_interchange::SequenceNumberType seqNum);
  void sendMessages();
  void startReconnectThread();

private:
  using Failures = std::vector<MessageHandling>;

  void readMessages();
  std::uint32_t readMessage();
  bool sendMessage(const MessageHandling& record, Failures& failures);
  bool handleResponse(MessageHandling& record, std::uint32_t rseq, const Header& header,
                      const std::vector<char>& content);
  void handleRequest(const Header& header, const std::vector<char>& content);
  bool handleRequestFromOverlay(const Header& header, const std::vector<char>& content);
  void handleGenericRequestError(const Header& header, const std::string& requestName, const std::string& responseName,
                                 const std::string& errorText, Header_Code code, bool overlay);
  void reconnectWithManyAttempts();
  void reconnect(bool asService);
  void startCommService(bool asService);
  void connectToCommService();
  void startSocketReactor();
  void stopSocketReactor();
  // Drops every request in flight; the caller emits requestFailed for them.
  Failures dropPendingRequests();
  void emitFailures(const Failures& failures);
  bool armWritable();
  SequenceNumberType nextSequenceNumber();

  std::recursive_timed_mutex connectionLock_;
  std::unique_ptr<ServiceLauncher> serviceLauncher_;
  Poco::Net::StreamSocket socket_;
  bool connected_ = false;
  std::atomic<bool> stopRequested_{false};
  std::unique_ptr<Poco::Thread> reconnectThread_;
  std::uint16_t port_;
  std::unique_ptr<GenericZarnPbReader> reader_;
  CommServiceSocketReactor socketReactor_;
  RequestCoordinator requestCoordinator_;
  std::deque<MessageHandling> messageQueue_;
  std::map<SequenceNumberType, MessageHandling> pendingRequests_;
  std::mt19937_64 sequenceNumberGenerator_;
  std::uniform_int_distribution<SequenceNumberType> sequenceNumbers_{1, 4294967295u};
  const authentication::UserOnlineState& onlineState_;
  std::chrono::milliseconds connectTimeout_;
  std::uint8_t reconnectAttempts_;
};

// True when a process of the calling user listens on 127.0.0.1 (or any address) at `port`, as the
// kernel's table of TCP sockets shows it.
bool listenerOwnedByCurrentUser(std::uint16_t port);

}  // namespace tavrel::service_message_interchange::internals
