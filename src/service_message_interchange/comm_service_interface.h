#pragma once
// `CommServiceInterface`: the one object through which the client uses the communication service:
// cloud-save synchronisation, game sessions, push topics of the notification broker and the
// in-game overlay's messages. It owns the connection, writes "communication_config.json" for the
// service when it starts, and turns what the connection reports on its own threads into signals
// that are emitted only on the thread that calls `serviceCalls` (the owner's main loop).
//
//   CommServiceInterface link(std::make_unique<CommServiceLauncher>(controller), onlineState, 9977);
//   link.start(configPath, "Global", "production");
//   auto oseq = link.startGameSession(pid, OverlaySupport::Enabled);
//   ... on the owner thread, regularly:
//   link.serviceCalls();
//   ...
//   link.stop(false);

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"
#include "fundamentals/overlay_support.h"
#include "protocols/communication_service.pb.h"
#include "protocols/header.pb.h"
#include "protocols/overlay_for_client.pb.h"
#include "service_message_interchange/cloud_sync.h"
#include "service_message_interchange/comm_protocol.h"
#include "service_message_interchange/request_coordinator.h"

namespace Poco {
class NotificationQueue;
}
namespace tavrel::authentication {
class UserOnlineState;
}

namespace tavrel::service_message_interchange {

using protocols::overlay_for_client::OverlayFrontendInitDataRequest;
using protocols::overlay_for_client::OverlayToClientRequest;

namespace internals {
class CommServiceConnection;
class ServiceLauncher;
}  // namespace internals

class AbstractCommServiceInterface : public QObject {
  Q_OBJECT

public:
  ~AbstractCommServiceInterface() override = default;

  virtual void start(const std::string& configurationPath, const std::string& region,
                     const std::string& environment) = 0;
  virtual void stop(bool killService) = 0;
  virtual bool isConnected() const = 0;
  virtual SequenceNumberType synchronizeStorage(const StorageLocations& locations, const std::string& clientId,
                                                const std::string& clientSecret, std::uint64_t installationId,
                                                cs::SynchronizationPolicy policy, std::uint32_t modifierFlags) = 0;
  virtual SequenceNumberType startGameSession(std::uint32_t pid, fundamentals::OverlaySupport overlaySupport) = 0;
  virtual SequenceNumberType subscribeToPusherNotificationType(const std::string& type) = 0;
  virtual void initializeOverlay(SequenceNumberType sequenceNumber, const std::string& data) = 0;
  virtual void initializeOverlayError(SequenceNumberType sequenceNumber, zarn::protocols::pb::Header_Code code,
                                      const std::string& errorText) = 0;
  virtual SequenceNumberType passDataToOverlay(std::uint32_t pid, const std::string& data) = 0;
  virtual void respondToOverlayRequest(SequenceNumberType sequenceNumber, const std::string& data) = 0;
  virtual SequenceNumberType abortCloudSync(const std::string& clientId) = 0;
  virtual SequenceNumberType joinGame(std::uint64_t inviterId, const std::string& clientId,
                                      const std::string& connectionString) = 0;

signals:
  void pusherMessageReceived(std::string type, std::string content, tavrel::fundamentals::Optional<std::uint64_t> id);
  void progressNotificationReceived(std::uint32_t numerator, std::uint32_t denominator,
                                    tavrel::fundamentals::Optional<std::string> clientId);
  void synchronizationSuccessReceived(std::string clientId);
  void synchronizationFailedReceived(
      std::string clientId, tavrel::service_message_interchange::CloudSyncResult failureReason,
      tavrel::fundamentals::Optional<tavrel::service_message_interchange::ConflictDetails> conflictDetails,
      tavrel::fundamentals::Optional<tavrel::service_message_interchange::QuotaExceededDetails> quotaExceededDetails);
  void requestFailed(tavrel::service_message_interchange::SequenceNumberType seqNum, std::string requestName);
  void requestSucceeded(tavrel::service_message_interchange::SequenceNumberType seqNum, std::string requestName);
  void connected();
  void connectingFailed(tavrel::error_handling::TracedError error);
  void disconnected();
  void overlayFrontendInitDataRequestReceived(
      tavrel::service_message_interchange::SequenceNumberType sequenceNumber,
      const tavrel::service_message_interchange::OverlayFrontendInitDataRequest& request);
  void overlayToClientRequestReceived(tavrel::service_message_interchange::SequenceNumberType sequenceNumber,
                                      const tavrel::service_message_interchange::OverlayToClientRequest& request);
};

class CommServiceInterface : public AbstractCommServiceInterface {
  Q_OBJECT

public:
  CommServiceInterface(std::unique_ptr<internals::ServiceLauncher> launcher,
                       const authentication::UserOnlineState& onlineState, std::uint16_t port);
  ~CommServiceInterface() override;

  void start(const std::string& configurationPath, const std::string& region, const std::string& environment) override;
  void stop(bool killService) override;
  bool isConnected() const override;
  SequenceNumberType synchronizeStorage(const StorageLocations& locations, const std::string& clientId,
                                        const std::string& clientSecret, std::uint64_t installationId,
                                        cs::SynchronizationPolicy policy, std::uint32_t modifierFlags) override;
  SequenceNumberType startGameSession(std::uint32_t pid, fundamentals::OverlaySupport overlaySupport) override;
  SequenceNumberType subscribeToPusherNotificationType(const std::string& type) override;
  void initializeOverlay(SequenceNumberType sequenceNumber, const std::string& data) override;
  void initializeOverlayError(SequenceNumberType sequenceNumber, zarn::protocols::pb::Header_Code code,
                              const std::string& errorText) override;
  SequenceNumberType passDataToOverlay(std::uint32_t pid, const std::string& data) override;
  void respondToOverlayRequest(SequenceNumberType sequenceNumber, const std::string& data) override;
  SequenceNumberType abortCloudSync(const std::string& clientId) override;
  SequenceNumberType joinGame(std::uint64_t inviterId, const std::string& clientId,
                              const std::string& connectionString) override;

  // Emits the queued signals in order, then lets timed-out requests be resent or fail.
  void serviceCalls();
  // Emits the queued signals in order.
  void processPendingSignals();

private:
  void enqueue(std::function<void()> emitSignal);
  void onMessageReceived(const zarn::protocols::pb::Header& header, const std::vector<char>& content);
  void onPusherMessageReceived(const zarn::protocols::pb::Header& header, const std::vector<char>& content);
  void onCommunicationServiceMessageReceived(const zarn::protocols::pb::Header& header,
                                             const std::vector<char>& content);

  std::unique_ptr<internals::CommServiceConnection> connection_;
  std::unique_ptr<Poco::NotificationQueue> emitters_;
};

// Writes "environmentType" and "region" into the service's configuration file, keeping its other
// members; a file that is not a JSON object is replaced. Errors are logged, never thrown.
void setupCommServiceConfiguration(const std::string& path, const std::string& region, const std::string& environment);

}  // namespace tavrel::service_message_interchange
