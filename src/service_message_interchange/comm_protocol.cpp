#include "service_message_interchange/comm_protocol.h"

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocket.h>

#include "service_library/logger.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;

namespace {

// Writes one message; a socket failure is logged with `describe()` and gives false.
template <typename Describe>
bool sendCommMessage(internals::GenericZarnPbWriter& writer, fundamentals::Optional<std::uint32_t> oseq,
                     fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type,
                     const google::protobuf::MessageLite& message, fundamentals::Optional<Header_Code> code,
                     Describe describe) {
  try {
    writer.sendContentImpl(oseq, rseq, type, message.SerializeAsString(), code, "", fundamentals::nullopt);
    return true;
  } catch (const Poco::Exception& e) {
    Logger::Error("{} {}: {}", describe(), e.name(), e.message());
    return false;
  }
}

auto fixedText(const char* text) {
  return [text] { return std::string(text); };
}

}  // namespace

CommProtocolWriter::CommProtocolWriter(Poco::Net::StreamSocket& socket)
    : GenericZarnPbWriter(socket, cs::MESSAGE_SORT) {}

bool CommProtocolWriter::sendStartGameSessionRequest(std::uint32_t oseq, std::uint32_t pid,
                                                     fundamentals::OverlaySupport overlaySupport) {
  cs::StartGameSessionRequest message;
  message.set_game_pid(pid);
  const auto support = static_cast<std::int32_t>(overlaySupport);
  if (support >= 0 && support <= 2) {
    message.set_overlay_support(static_cast<cs::StartGameSessionRequest_OverlaySupport>(support));
  } else {
    Logger::Warning("Unknown OverlaySupport value: {}. Using default as specified in the protocol.", support);
  }
  return sendCommMessage(*this, oseq, fundamentals::nullopt, cs::START_GAME_SESSION_REQUEST, message,
                         fundamentals::nullopt, fixedText(""));
}

bool CommProtocolWriter::sendStartStorageSynchronizationRequest(
    std::uint32_t oseq, const StorageLocations& locations, const std::string& clientId, const std::string& clientSecret,
    std::uint64_t installationId, cs::SynchronizationPolicy policy, std::uint32_t modifierFlags) {
  cs::StartStorageSynchronizationRequest message;
  for (const auto& [name, path] : locations) {
    auto* location = message.add_locations();
    location->set_name(name);
    location->set_path(path);
  }
  message.set_client_id(clientId);
  message.set_client_secret(clientSecret);
  message.set_installation_id(installationId);
  message.set_policy(policy);
  message.set_modifier_flags(modifierFlags);
  return sendCommMessage(
      *this, oseq, fundamentals::nullopt, cs::START_STORAGE_SYNCHRONIZATION_REQUEST, message, fundamentals::nullopt,
      [&clientId] { return "Error sending StartStorageSynchronizationRequest for clientId " + clientId + "."; });
}

bool CommProtocolWriter::sendAbortStorageSynchronizationRequest(std::uint32_t oseq, const std::string& clientId) {
  cs::AbortStorageSynchronizationRequest message;
  message.set_client_id(clientId);
  return sendCommMessage(*this, oseq, fundamentals::nullopt, cs::ABORT_STORAGE_SYNCHRONIZATION_REQUEST, message,
                         fundamentals::nullopt, fixedText("Error sending AbortStorageSynchronizationRequest"));
}

bool CommProtocolWriter::sendStorageSynchronizationSuccessNotification(const std::string& clientId) {
  cs::StorageSynchronizationSuccessNotification message;
  message.set_client_id(clientId);
  return sendCommMessage(*this, fundamentals::nullopt, fundamentals::nullopt,
                         cs::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION, message, fundamentals::nullopt,
                         fixedText("Error sending StorageSynchronizationSuccessNotification"));
}

bool CommProtocolWriter::sendStorageSynchronizationFailureNotification(
    const std::string& clientId,
    fundamentals::Optional<cs::StorageSynchronizationFailureNotification_FailureReason> reason,
    fundamentals::Optional<ConflictDetails> conflict, fundamentals::Optional<QuotaExceededDetails> quota) {
  cs::StorageSynchronizationFailureNotification message;
  message.set_client_id(clientId);
  if (reason) message.set_failure_reason(*reason);
  if (conflict) {
    message.mutable_conflict_details()->set_local_storage_last_modified_host_time(conflict->first);
    message.mutable_conflict_details()->set_remote_storage_last_modified_host_time(conflict->second);
  }
  if (quota) {
    auto* details = message.mutable_quota_exceeded_details();
    details->set_quota_bytes(quota->quota);
    details->set_quota_used_bytes(quota->quotaUsed);
    details->set_required_bytes(quota->bytesToUpload);
    details->set_required_uploads(quota->requiredUploads);
  }
  return sendCommMessage(*this, fundamentals::nullopt, fundamentals::nullopt,
                         cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, message, fundamentals::nullopt,
                         fixedText("Error sending StorageSynchronizationFailureNotification"));
}

bool CommProtocolWriter::sendStorageSynchronizationProgressNotification(const std::string& clientId,
                                                                        std::uint32_t numerator,
                                                                        std::uint32_t denominator) {
  cs::StorageSynchronizationProgressNotification message;
  message.set_client_id(clientId);
  message.set_numerator(numerator);
  message.set_denominator(denominator);
  return sendCommMessage(*this, fundamentals::nullopt, fundamentals::nullopt,
                         cs::STORAGE_SYNCHRONIZATION_PROGRESS_NOTIFICATION, message, fundamentals::nullopt,
                         fixedText("Error sending StorageSynchronizationProgressNotification"));
}

bool CommProtocolWriter::sendConfigureEnvironmentRequest(std::uint32_t oseq, cs::Region region,
                                                         cs::EnvironmentType environment) {
  cs::ConfigureEnvironmentRequest message;
  message.set_environment_type(environment);
  message.set_region(region);
  return sendCommMessage(*this, oseq, fundamentals::nullopt, cs::CONFIGURE_ENVIRONMENT_REQUEST, message,
                         fundamentals::nullopt, fixedText("Error sending ConfigureEnvironmentRequest"));
}

bool CommProtocolWriter::sendGameJoinRequestNotification(std::uint64_t inviterId, const std::string& clientId,
                                                         const std::string& connectionString) {
  cs::GameJoinRequestNotification message;
  message.set_invite_sender_id(inviterId);
  message.set_client_id(clientId);
  message.set_connection_string(connectionString);
  return sendCommMessage(*this, fundamentals::nullopt, fundamentals::nullopt, cs::GAME_JOIN_REQUEST_NOTIFICATION,
                         message, fundamentals::nullopt, fixedText("Error sending GameJoinRequestNotification"));
}

bool CommProtocolWriter::sendGenericResponse(const Header& request, Header_Code code, const std::string& description) {
  return sendGenericResponseImpl(request, commServiceRequestTypeToResponseType(request.type()), code, description,
                                 fundamentals::nullopt);
}

namespace internals {

PusherProtocolWriter::PusherProtocolWriter(Poco::Net::StreamSocket& socket)
    : GenericZarnPbWriter(socket, wb::MESSAGE_SORT) {}

bool PusherProtocolWriter::sendSubscribeTopicRequest(std::uint32_t oseq, const std::string& topic) {
  wb::SubscribeTopicRequest message;
  message.set_topic(topic);
  return sendCommMessage(
      *this, oseq, fundamentals::nullopt, wb::SUBSCRIBE_TOPIC_REQUEST, message, fundamentals::nullopt, [&] {
        return "Error sending SubscribeTopicRequest (topic: " + topic + ", oseq: " + std::to_string(oseq) + ").";
      });
}

bool PusherProtocolWriter::sendSubscribeTopicResponse(fundamentals::Optional<std::uint32_t> rseq,
                                                      const std::string& topic) {
  wb::SubscribeTopicResponse message;
  message.set_topic(topic);
  return sendCommMessage(*this, fundamentals::nullopt, rseq, wb::SUBSCRIBE_TOPIC_RESPONSE, message, Header::OK, [&] {
    return "Error sending SubscribeTopicResponse (topic: " + topic +
           ", oseq: " + (rseq ? std::to_string(*rseq) : std::string("unspecified")) + ").";
  });
}

bool PusherProtocolWriter::sendMessageFromTopic(std::uint32_t oseq, const std::string& topic,
                                                const std::string& content, fundamentals::Optional<std::uint64_t> id) {
  wb::MessageFromTopic message;
  message.set_topic(topic);
  message.set_content(content);
  if (id) message.set_id(*id);
  return sendCommMessage(*this, oseq, fundamentals::nullopt, wb::MESSAGE_FROM_TOPIC, message, fundamentals::nullopt,
                         [&] {
                           return "Error sending MessageFromTopic (topic: " + topic +
                                  ", id: " + (id ? std::to_string(*id) : std::string("unspecified")) +
                                  ", oseq: " + std::to_string(oseq) + ", content: " + content + ").";
                         });
}

OverlayProtocolWriter::OverlayProtocolWriter(Poco::Net::StreamSocket& socket)
    : GenericZarnPbWriter(socket, ov::MESSAGE_SORT) {}

bool OverlayProtocolWriter::sendOverlayFrontendInitDataRequest(std::uint32_t oseq, std::uint32_t pid) {
  ov::OverlayFrontendInitDataRequest message;
  message.set_process_id(pid);
  return sendCommMessage(*this, oseq, fundamentals::nullopt, ov::OVERLAY_FRONTEND_INIT_DATA_REQUEST, message,
                         fundamentals::nullopt, fixedText("Error sending OverlayFrontendInitDataRequest"));
}

namespace {
// An answer that carries only the code and the error text, as to a request of `requestType`.
bool sendOverlayErrorAnswer(OverlayProtocolWriter& writer, std::uint32_t rseq, std::uint32_t requestType,
                            Header_Code code, const std::string& errorText) {
  Header request;
  request.set_sort(ov::MESSAGE_SORT);
  request.set_type(requestType);
  request.set_oseq(rseq);
  writer.sendGenericResponse(request, code, errorText);
  return true;
}
}  // namespace

bool OverlayProtocolWriter::sendOverlayFrontendInitDataResponse(std::uint32_t rseq, Header_Code code,
                                                                const std::string& data, const std::string& errorText) {
  if (!errorText.empty())
    return sendOverlayErrorAnswer(*this, rseq, ov::OVERLAY_FRONTEND_INIT_DATA_REQUEST, code, errorText);
  ov::OverlayFrontendInitDataResponse message;
  message.set_init_data(data);
  return sendCommMessage(*this, fundamentals::nullopt, rseq, ov::OVERLAY_FRONTEND_INIT_DATA_RESPONSE, message, code,
                         fixedText("Error sending OverlayFrontendInitDataResponse"));
}

bool OverlayProtocolWriter::sendOverlayToClientResponse(std::uint32_t rseq, Header_Code code, const std::string& data,
                                                        const std::string& errorText) {
  if (!errorText.empty()) return sendOverlayErrorAnswer(*this, rseq, ov::OVERLAY_TO_CLIENT_REQUEST, code, errorText);
  ov::OverlayToClientResponse message;
  message.set_data(data);
  return sendCommMessage(*this, fundamentals::nullopt, rseq, ov::OVERLAY_TO_CLIENT_RESPONSE, message, code,
                         fixedText("Error sending OverlayToClientResponse"));
}

bool OverlayProtocolWriter::sendClientToOverlayRequest(std::uint32_t oseq, std::uint32_t pid, const std::string& data) {
  ov::ClientToOverlayRequest message;
  message.set_process_id(pid);
  message.set_data(data);
  return sendCommMessage(*this, oseq, fundamentals::nullopt, ov::CLIENT_TO_OVERLAY_REQUEST, message,
                         fundamentals::nullopt, fixedText("Error sending ClientToOverlayRequest"));
}

bool OverlayProtocolWriter::sendGenericResponse(const Header& request, Header_Code code,
                                                const std::string& description) {
  return sendGenericResponseImpl(request, overlayRequestTypeToResponseType(request.type()), code, description,
                                 fundamentals::nullopt);
}

CommProtocolReader::CommProtocolReader(Poco::Net::StreamSocket& socket) : reader_(socket) {}

bool CommProtocolReader::ParseStorageSynchronizationProgressNotification(
    const Header& header, const std::vector<char>& content, cs::StorageSynchronizationProgressNotification& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationProgressNotification",
                                           fundamentals::nullopt);
}
bool CommProtocolReader::ParseStorageSynchronizationSuccessNotification(
    const Header& header, const std::vector<char>& content, cs::StorageSynchronizationSuccessNotification& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationSuccessNotification",
                                           fundamentals::nullopt);
}
bool CommProtocolReader::ParseStorageSynchronizationFailureNotification(
    const Header& header, const std::vector<char>& content, cs::StorageSynchronizationFailureNotification& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "StorageSynchronizationFailureNotification",
                                           fundamentals::nullopt);
}

PusherProtocolReader::PusherProtocolReader(Poco::Net::StreamSocket& socket) : reader_(socket) {}

bool PusherProtocolReader::ParseMessageFromTopic(const Header& header, const std::vector<char>& content,
                                                 wb::MessageFromTopic& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "MessageFromTopic", fundamentals::nullopt);
}
bool PusherProtocolReader::ParseSubscribeTopicResponse(const Header& header, const std::vector<char>& content,
                                                       wb::SubscribeTopicResponse& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "SubscribeTopicResponse", fundamentals::nullopt);
}

OverlayProtocolReader::OverlayProtocolReader(Poco::Net::StreamSocket& socket) : reader_(socket) {}

bool OverlayProtocolReader::ParseOverlayFrontendInitDataRequest(const Header& header, const std::vector<char>& content,
                                                                ov::OverlayFrontendInitDataRequest& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "OverlayFrontendInitDataRequest",
                                           fundamentals::nullopt);
}
bool OverlayProtocolReader::ParseOverlayToClientRequest(const Header& header, const std::vector<char>& content,
                                                        ov::OverlayToClientRequest& message) {
  return GenericZarnPbReader::genericParse(content, header, message, "OverlayToClientRequest", fundamentals::nullopt);
}

}  // namespace internals
}  // namespace tavrel::service_message_interchange
