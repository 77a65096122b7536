#include "service_message_interchange/comm_service_interface.h"

#include <Poco/JSON/Object.h>
#include <Poco/Notification.h>
#include <Poco/NotificationQueue.h>

#include <filesystem>
#include <fstream>

#include "json/json_serializer.h"
#include "service_library/logger.h"
#include "service_message_interchange/comm_service_connection.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace internals {

// One signal waiting to be emitted on the owner's thread.
class CommServiceEmitter : public Poco::Notification {
public:
  virtual void doEmit() = 0;
};

namespace {
class SignalEmitter final : public CommServiceEmitter {
public:
  explicit SignalEmitter(std::function<void()> emitSignal) : emitSignal_(std::move(emitSignal)) {}
  void doEmit() override { emitSignal_(); }

private:
  std::function<void()> emitSignal_;
};
}  // namespace

}  // namespace internals

void setupCommServiceConfiguration(const std::string& path, const std::string& region, const std::string& environment) {
  if (path.empty()) {
    Logger::Error("Path to communication configuration file is empty.");
    return;
  }
  try {
    Poco::SharedPtr<Poco::JSON::Object> object = new Poco::JSON::Object;
    if (!fs::exists(path)) {
      Logger::Debug("Creating communication configuration file '{}'.", path);
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path).close();
    } else if (!json::JsonSerializer::readFromFile(object, path)) {
      Logger::Error("Unable to read JSON from file '{}'. Recreating the file.", path);
      fs::remove(path);
      std::ofstream(path).close();
      object = new Poco::JSON::Object;
    }
    object->set("environmentType", environment);
    object->set("region", region);
    if (!json::JsonSerializer::writeToFile(object, path))
      Logger::Error("Failed to write communication config to '{}' file.", path);
  } catch (const std::exception& e) {
    Logger::Error("Failed to write communication config to '{}' file. Error: '{}'", path, e.what());
  }
}

CommServiceInterface::CommServiceInterface(std::unique_ptr<internals::ServiceLauncher> launcher,
                                           const authentication::UserOnlineState& onlineState, std::uint16_t port)
    : connection_(
          std::make_unique<internals::CommServiceConnection>(std::move(launcher), onlineState, port, 1500ms, 10)),
      emitters_(std::make_unique<Poco::NotificationQueue>()) {
  using Connection = internals::CommServiceConnection;
  auto* connection = connection_.get();
  QObject::connect(
      connection, &Connection::connected, this, [this] { enqueue([this] { emit connected(); }); },
      Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::connectingFailed, this,
      [this](const error_handling::TracedError& error) { enqueue([this, error] { emit connectingFailed(error); }); },
      Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::disconnected, this, [this] { enqueue([this] { emit disconnected(); }); },
      Qt::DirectConnection);
  QObject::connect(connection, &Connection::messageReceived, this, &CommServiceInterface::onMessageReceived,
                   Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::requestFailed, this,
      [this](SequenceNumberType oseq, const std::string& name) {
        enqueue([=, this] { emit requestFailed(oseq, name); });
      },
      Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::requestSucceeded, this,
      [this](SequenceNumberType oseq, const std::string& name) {
        enqueue([=, this] { emit requestSucceeded(oseq, name); });
      },
      Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::overlayFrontendInitDataRequestReceived, this,
      [this](SequenceNumberType oseq, const OverlayFrontendInitDataRequest& request) {
        enqueue([=, this] { emit overlayFrontendInitDataRequestReceived(oseq, request); });
      },
      Qt::DirectConnection);
  QObject::connect(
      connection, &Connection::overlayToClientRequestReceived, this,
      [this](SequenceNumberType oseq, const OverlayToClientRequest& request) {
        enqueue([=, this] { emit overlayToClientRequestReceived(oseq, request); });
      },
      Qt::DirectConnection);
}

CommServiceInterface::~CommServiceInterface() {
  emitters_->clear();
  connection_.reset();
}

void CommServiceInterface::enqueue(std::function<void()> emitSignal) {
  emitters_->enqueueNotification(new internals::SignalEmitter(std::move(emitSignal)));
}

void CommServiceInterface::processPendingSignals() {
  while (emitters_->size() > 0) {
    Poco::AutoPtr<Poco::Notification> next(emitters_->dequeueNotification());
    if (auto* emitter = dynamic_cast<internals::CommServiceEmitter*>(next.get())) emitter->doEmit();
  }
}

void CommServiceInterface::serviceCalls() {
  processPendingSignals();
  connection_->clearTimedOutRequests();
}

void CommServiceInterface::start(const std::string& configurationPath, const std::string& region,
                                 const std::string& environment) {
  if (!configurationPath.empty()) setupCommServiceConfiguration(configurationPath, region, environment);
  connection_->start();
  if (region.empty() || environment.empty()) return;
  const auto regionValue = region == "China" ? cs::REGION_CHINA : cs::REGION_WORLD_WIDE;
  // The file and the service name production "production"; "prod" is its short form.
  const auto environmentValue = (environment == "prod" || environment == "production") ? cs::ENVIRONMENT_PRODUCTION
                                : environment == "preprod"                             ? cs::ENVIRONMENT_PREPROD
                                                                                       : cs::ENVIRONMENT_TEST;
  connection_->queueConfigureEnvironmentRequest(regionValue, environmentValue, 60000ms, 10);
}

void CommServiceInterface::stop(bool killService) { connection_->stop(killService); }
bool CommServiceInterface::isConnected() const { return connection_->isConnected(); }

SequenceNumberType CommServiceInterface::synchronizeStorage(
    const StorageLocations& locations, const std::string& clientId, const std::string& clientSecret,
    std::uint64_t installationId, cs::SynchronizationPolicy policy, std::uint32_t modifierFlags) {
  return connection_->queueStartStorageSynchronizationRequest(locations, clientId, clientSecret, installationId, policy,
                                                              modifierFlags, 10000ms, 10);
}

SequenceNumberType CommServiceInterface::startGameSession(std::uint32_t pid,
                                                          fundamentals::OverlaySupport overlaySupport) {
  return connection_->queueStartGameSessionRequest(pid, overlaySupport, 1500ms, 10);
}

SequenceNumberType CommServiceInterface::subscribeToPusherNotificationType(const std::string& type) {
  return connection_->queueSubscribeTopicRequest(type, 1500ms, 10);
}

void CommServiceInterface::initializeOverlay(SequenceNumberType sequenceNumber, const std::string& data) {
  connection_->queueOverlayFrontendInitDataResponse(sequenceNumber, Header::OK, data, "");
}

void CommServiceInterface::initializeOverlayError(SequenceNumberType sequenceNumber,
                                                  zarn::protocols::pb::Header_Code code, const std::string& errorText) {
  connection_->queueOverlayFrontendInitDataResponse(sequenceNumber, code, "", errorText);
}

SequenceNumberType CommServiceInterface::passDataToOverlay(std::uint32_t pid, const std::string& data) {
  return connection_->queueClientToOverlayRequest(pid, data, 300000ms, 10);
}

void CommServiceInterface::respondToOverlayRequest(SequenceNumberType sequenceNumber, const std::string& data) {
  connection_->queueOverlayToClientResponse(sequenceNumber, Header::OK, data, "");
}

SequenceNumberType CommServiceInterface::abortCloudSync(const std::string& clientId) {
  return connection_->queueAbortStorageSynchronizationRequest(clientId, 300000ms, 10);
}

SequenceNumberType CommServiceInterface::joinGame(std::uint64_t inviterId, const std::string& clientId,
                                                  const std::string& connectionString) {
  return connection_->queueGameJoinRequestNotification(inviterId, clientId, connectionString);
}

void CommServiceInterface::onMessageReceived(const Header& header, const std::vector<char>& content) {
  if (header.sort() == wb::MESSAGE_SORT) {
    onPusherMessageReceived(header, content);
  } else if (header.sort() == cs::MESSAGE_SORT) {
    onCommunicationServiceMessageReceived(header, content);
  } else {
    Logger::Warning("Received an unrecognized adhoc message from Communication Service: sort -- {}, type -- {}",
                    header.sort(), header.type());
  }
}

void CommServiceInterface::onPusherMessageReceived(const Header& header, const std::vector<char>& content) {
  Logger::Debug("Pusher message from Communication Service received: type -- {}.", header.type());
  if (header.type() != wb::MESSAGE_FROM_TOPIC) {
    Logger::Warning("Received an unrecognized Pusher message from Communication Service: type -- {}", header.type());
    return;
  }
  wb::MessageFromTopic message;
  if (!internals::GenericZarnPbReader::genericParse(content, header, message, "MessageFromTopic",
                                                    fundamentals::nullopt))
    return;
  fundamentals::Optional<std::uint64_t> id;
  if (message.has_id()) id = message.id();
  enqueue(
      [this, topic = message.topic(), text = message.content(), id] { emit pusherMessageReceived(topic, text, id); });
}

namespace {
CloudSyncResult syncResultOf(const cs::StorageSynchronizationFailureNotification& message) {
  if (!message.has_failure_reason()) {
    Logger::Info("No cloud sync failure reason was received. Defaulting to {}",
                 static_cast<int>(CloudSyncResult::UndefinedFailure));
    return CloudSyncResult::UndefinedFailure;
  }
  switch (message.failure_reason()) {
    case cs::StorageSynchronizationFailureNotification::FAILURE_REASON_CONFLICT:
      return CloudSyncResult::Conflict;
    case cs::StorageSynchronizationFailureNotification::FAILURE_REASON_ABORTED:
      return CloudSyncResult::Aborted;
    case cs::StorageSynchronizationFailureNotification::FAILURE_REASON_QUOTA_EXCEEDED:
      return CloudSyncResult::QuotaExceeded;
    case cs::StorageSynchronizationFailureNotification::FAILURE_REASON_NO_DISC_SPACE:
      return CloudSyncResult::NotEnoughDiskSpace;
    default:
      return CloudSyncResult::UndefinedFailure;
  }
}
}  // namespace

void CommServiceInterface::onCommunicationServiceMessageReceived(const Header& header,
                                                                 const std::vector<char>& content) {
  Logger::Debug("Message from Communication service received: type -- {}.", header.type());
  using internals::GenericZarnPbReader;
  switch (header.type()) {
    case cs::STORAGE_SYNCHRONIZATION_PROGRESS_NOTIFICATION: {
      cs::StorageSynchronizationProgressNotification message;
      if (!GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationProgressNotification",
                                             fundamentals::nullopt))
        return;
      enqueue([this, message] {
        emit progressNotificationReceived(message.numerator(), message.denominator(), message.client_id());
      });
      return;
    }
    case cs::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION: {
      cs::StorageSynchronizationSuccessNotification message;
      if (!GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationSuccessNotification",
                                             fundamentals::nullopt))
        return;
      enqueue([this, id = message.client_id()] { emit synchronizationSuccessReceived(id); });
      return;
    }
    case cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION: {
      cs::StorageSynchronizationFailureNotification message;
      if (!GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationFailureNotification",
                                             fundamentals::nullopt))
        return;
      fundamentals::Optional<ConflictDetails> conflict;
      if (message.has_conflict_details())
        conflict = ConflictDetails(message.conflict_details().local_storage_last_modified_host_time(),
                                   message.conflict_details().remote_storage_last_modified_host_time());
      fundamentals::Optional<QuotaExceededDetails> quota;
      if (message.has_quota_exceeded_details()) {
        const auto& details = message.quota_exceeded_details();
        quota = QuotaExceededDetails{details.quota_bytes(), details.quota_used_bytes(), details.required_bytes(),
                                     details.required_uploads()};
      }
      enqueue([this, id = message.client_id(), result = syncResultOf(message), conflict, quota] {
        emit synchronizationFailedReceived(id, result, conflict, quota);
      });
      return;
    }
    default:
      return;
  }
}

}  // namespace tavrel::service_message_interchange
