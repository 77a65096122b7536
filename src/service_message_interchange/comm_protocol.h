#pragma once
// The writers and readers of the messages on the client's link to the communication service:
// communication-service messages (sort 1), push topics of the notification broker (sort 2) and
// messages between the in-game overlay and the client (sort 7). None carries an authentication
// code. A send gives false (after an error line) when the socket failed.
//
//   CommProtocolWriter(socket).sendStartGameSessionRequest(oseq, pid, OverlaySupport::Enabled);
//   internals::PusherProtocolReader reader(socket);
//   MessageFromTopic message;
//   if (reader.ParseMessageFromTopic(header, content, message)) use(message.topic());

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/optional.h"
#include "fundamentals/overlay_support.h"
#include "protocols/communication_service.pb.h"
#include "protocols/overlay_for_client.pb.h"
#include "protocols/webbroker_service.pb.h"
#include "service_message_interchange/cloud_sync.h"
#include "service_message_interchange/generic_zarn_pb.h"

namespace tavrel::service_message_interchange {

namespace cs = protocols::communication_service;
namespace wb = protocols::webbroker_service;
namespace ov = protocols::overlay_for_client;

using StorageLocations = std::vector<std::pair<std::string, std::string>>;

class CommProtocolWriter : public internals::GenericZarnPbWriter {
public:
  explicit CommProtocolWriter(Poco::Net::StreamSocket& socket);

  bool sendStartGameSessionRequest(std::uint32_t oseq, std::uint32_t pid, fundamentals::OverlaySupport overlaySupport);
  bool sendStartStorageSynchronizationRequest(std::uint32_t oseq, const StorageLocations& locations,
                                              const std::string& clientId, const std::string& clientSecret,
                                              std::uint64_t installationId, cs::SynchronizationPolicy policy,
                                              std::uint32_t modifierFlags);
  bool sendAbortStorageSynchronizationRequest(std::uint32_t oseq, const std::string& clientId);
  bool sendStorageSynchronizationSuccessNotification(const std::string& clientId);
  bool sendStorageSynchronizationFailureNotification(
      const std::string& clientId,
      fundamentals::Optional<cs::StorageSynchronizationFailureNotification_FailureReason> reason,
      fundamentals::Optional<ConflictDetails> conflict, fundamentals::Optional<QuotaExceededDetails> quota);
  bool sendStorageSynchronizationProgressNotification(const std::string& clientId, std::uint32_t numerator,
                                                      std::uint32_t denominator);
  bool sendConfigureEnvironmentRequest(std::uint32_t oseq, cs::Region region, cs::EnvironmentType environment);
  bool sendGameJoinRequestNotification(std::uint64_t inviterId, const std::string& clientId,
                                       const std::string& connectionString);
  // Answers with the response type of the request's type.
  bool sendGenericResponse(const Header& request, Header_Code code, const std::string& description) override;
};

namespace internals {

class PusherProtocolWriter : public GenericZarnPbWriter {
public:
  explicit PusherProtocolWriter(Poco::Net::StreamSocket& socket);
  bool sendSubscribeTopicRequest(std::uint32_t oseq, const std::string& topic);
  bool sendSubscribeTopicResponse(fundamentals::Optional<std::uint32_t> rseq, const std::string& topic);
  bool sendMessageFromTopic(std::uint32_t oseq, const std::string& topic, const std::string& content,
                            fundamentals::Optional<std::uint64_t> id);
};

class OverlayProtocolWriter : public GenericZarnPbWriter {
public:
  explicit OverlayProtocolWriter(Poco::Net::StreamSocket& socket);
  bool sendOverlayFrontendInitDataRequest(std::uint32_t oseq, std::uint32_t pid);
  // With an error text: a content-less answer carrying the code and the text.
  bool sendOverlayFrontendInitDataResponse(std::uint32_t rseq, Header_Code code, const std::string& data,
                                           const std::string& errorText);
  bool sendOverlayToClientResponse(std::uint32_t rseq, Header_Code code, const std::string& data,
                                   const std::string& errorText);
  bool sendClientToOverlayRequest(std::uint32_t oseq, std::uint32_t pid, const std::string& data);
  bool sendGenericResponse(const Header& request, Header_Code code, const std::string& description) override;
};

class CommProtocolReader {
public:
  explicit CommProtocolReader(Poco::Net::StreamSocket& socket);
  bool ParseStorageSynchronizationProgressNotification(const Header& header, const std::vector<char>& content,
                                                       cs::StorageSynchronizationProgressNotification& message);
  bool ParseStorageSynchronizationSuccessNotification(const Header& header, const std::vector<char>& content,
                                                      cs::StorageSynchronizationSuccessNotification& message);
  bool ParseStorageSynchronizationFailureNotification(const Header& header, const std::vector<char>& content,
                                                      cs::StorageSynchronizationFailureNotification& message);

private:
  GenericZarnPbReader reader_;
};

class PusherProtocolReader {
public:
  explicit PusherProtocolReader(Poco::Net::StreamSocket& socket);
  bool ParseMessageFromTopic(const Header& header, const std::vector<char>& content, wb::MessageFromTopic& message);
  bool ParseSubscribeTopicResponse(const Header& header, const std::vector<char>& content,
                                   wb::SubscribeTopicResponse& message);

private:
  GenericZarnPbReader reader_;
};

class OverlayProtocolReader {
public:
  explicit OverlayProtocolReader(Poco::Net::StreamSocket& socket);
  bool ParseOverlayFrontendInitDataRequest(const Header& header, const std::vector<char>& content,
                                           ov::OverlayFrontendInitDataRequest& message);
  bool ParseOverlayToClientRequest(const Header& header, const std::vector<char>& content,
                                   ov::OverlayToClientRequest& message);

private:
  GenericZarnPbReader reader_;
};

}  // namespace internals
}  // namespace tavrel::service_message_interchange
