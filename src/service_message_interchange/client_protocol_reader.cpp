#include "service_message_interchange/client_protocol_reader.h"

#include "error_handling/traced_error.h"
#include "protocols/authentication_code.h"
#include "service_library/logger.h"
#include "service_message_interchange/stream_socket.h"

namespace tavrel::service_message_interchange {

namespace ps = protocols::privileged_service;
using service_library::Logger;

ClientProtocolReader::ClientProtocolReader(StreamSocket& socket, std::string authenticationKey)
    : socket_(socket), authenticationKey_(std::move(authenticationKey)) {
  if (authenticationKey_.empty()) {
    throw error_handling::TracedError("The privileged-service channel needs a non-empty authentication key");
  }
}

std::optional<protocols::Frame> ClientProtocolReader::readFrame() { return socket_.readFrame(); }

bool ClientProtocolReader::hasContent(std::string_view name, std::string_view content, const Header& header) const {
  if (header.size() > content.size()) {
    Logger::Error("Failed parsing {} because header.size()=={} and contentBuffer.size()=={}", name, header.size(),
                  content.size());
    return false;
  }
  return true;
}

bool ClientProtocolReader::verified(std::string_view name, const Header& header, std::string_view signedBytes) const {
  if (!header.has_authentication_code()) {
    Logger::Error("Failed missing 'authentication_code' in '{}'.", name);
    return false;
  }
  if (!header.authentication_code().has_hmac()) {
    Logger::Error("Failed missing 'hmac' value in '{}'.", name);
    return false;
  }
  try {
    protocols::verifyHeader(header, authenticationKey_, signedBytes);
    return true;
  } catch (const protocols::AuthenticationError&) {
    Logger::Error("Failed verification in message '{}'.", name);
    return false;
  }
}

template <typename Message>
std::optional<Message> ClientProtocolReader::parseContent(std::string_view name, std::string_view content,
                                                          const Header& header) const {
  if (!hasContent(name, content, header)) return std::nullopt;
  // Bytes beyond the announced size belong to no message of this frame.
  if (header.has_size()) content = content.substr(0, header.size());
  Message message;
  if (!message.ParsePartialFromArray(content.data(), static_cast<int>(content.size())) || !message.IsInitialized()) {
    Logger::Error("Failed parsing in '{}'.", name);
    return std::nullopt;
  }
  // The code is taken over the message as serialised again, which are the bytes its sender signed.
  const std::string signedBytes = message.SerializeAsString();
  if (!verified(name, header, signedBytes)) return std::nullopt;
  return message;
}

bool ClientProtocolReader::parseEmpty(std::string_view name, std::string_view content, const Header& header) const {
  if (!hasContent(name, content, header)) return false;
  if (!content.empty()) {
    Logger::Error("Failed to parse message '{}' because it has non-empty content (length={}).", name, content.size());
    return false;
  }
  return verified(name, header, {});
}

#define TAVREL_PARSE_CONTENT(Name)                                                                                  \
  std::optional<ps::Name> ClientProtocolReader::Parse##Name(std::string_view content, const Header& header) const { \
    return parseContent<ps::Name>(#Name, content, header);                                                          \
  }
#define TAVREL_PARSE_EMPTY(Name)                                                                 \
  bool ClientProtocolReader::Parse##Name(std::string_view content, const Header& header) const { \
    return parseEmpty(#Name, content, header);                                                   \
  }

TAVREL_PARSE_CONTENT(LaunchElevatedRequest)
TAVREL_PARSE_CONTENT(LaunchElevatedResponse)
TAVREL_PARSE_CONTENT(FixDirectoryPrivilegesRequest)
TAVREL_PARSE_EMPTY(FixDirectoryPrivilegesResponse)
TAVREL_PARSE_CONTENT(CreateDirectoryRequest)
TAVREL_PARSE_EMPTY(CreateDirectoryResponse)
TAVREL_PARSE_CONTENT(QueryProcessesInfoRequest)
TAVREL_PARSE_CONTENT(QueryProcessesInfoResponse)
TAVREL_PARSE_CONTENT(DeleteServiceRequest)
TAVREL_PARSE_CONTENT(DeleteServiceResponse)
TAVREL_PARSE_CONTENT(MoveAndVerifyGlobalDependencyRequest)
TAVREL_PARSE_CONTENT(MoveAndVerifyGlobalDependencyResponse)
TAVREL_PARSE_CONTENT(KillProcessRequest)
TAVREL_PARSE_CONTENT(KillProcessResponse)
TAVREL_PARSE_EMPTY(WriteVulkanRegistryKeysRequest)
TAVREL_PARSE_EMPTY(WriteVulkanRegistryKeysResponse)
TAVREL_PARSE_CONTENT(WaitForExitRequest)
TAVREL_PARSE_CONTENT(WaitForExitResponse)
TAVREL_PARSE_EMPTY(SetUpTavrelFilesAndDirectoriesRequest)
TAVREL_PARSE_EMPTY(SetUpTavrelFilesAndDirectoriesResponse)
TAVREL_PARSE_EMPTY(UpdateVersionInRegistryRequest)
TAVREL_PARSE_EMPTY(UpdateVersionInRegistryResponse)
TAVREL_PARSE_CONTENT(DeleteLockFilesRequest)
TAVREL_PARSE_EMPTY(DeleteLockFilesResponse)
TAVREL_PARSE_EMPTY(DeleteStaleLockFilesRequest)
TAVREL_PARSE_EMPTY(DeleteStaleLockFilesResponse)
TAVREL_PARSE_EMPTY(RemoveCompatibilityFlagsRequest)
TAVREL_PARSE_CONTENT(RemoveCompatibilityFlagsResponse)

#undef TAVREL_PARSE_CONTENT
#undef TAVREL_PARSE_EMPTY

}  // namespace tavrel::service_message_interchange
