#include "service_message_interchange/client_protocol_reader.h"

namespace tavrel::service_message_interchange {

namespace ps = protocols::privileged_service;

ClientProtocolReader::ClientProtocolReader(Poco::Net::StreamSocket& socket, security::RsaPrivateKey messageKey)
    : frameReader_(socket), messageKey_(std::move(messageKey)) {}

template <typename Message>
fundamentals::Optional<Message> ClientProtocolReader::parsed(const Content& content, const Header& header,
                                                             const char* name) const {
  Message message;
  if (!internals::GenericZarnPbReader::genericParse(content, header, message, name, messageKey_)) return std::nullopt;
  return message;
}

bool ClientProtocolReader::parsedEmpty(const Content& content, const Header& header, const char* name) const {
  return internals::GenericZarnPbReader::parseMessageWithEmptyContent(content, header, name, messageKey_);
}

#define TAVREL_PARSE_INTO(Name)                                                                                   \
  bool ClientProtocolReader::Parse##Name(const Content& content, const Header& header, ps::Name& message) const { \
    return internals::GenericZarnPbReader::genericParse(content, header, message, #Name, messageKey_);            \
  }
#define TAVREL_PARSE_OPTIONAL(Name)                                                                                \
  fundamentals::Optional<ps::Name> ClientProtocolReader::Parse##Name(const Content& content, const Header& header) \
      const {                                                                                                      \
    return parsed<ps::Name>(content, header, #Name);                                                               \
  }
#define TAVREL_PARSE_EMPTY(Function, Name)                                                  \
  bool ClientProtocolReader::Function(const Content& content, const Header& header) const { \
    return parsedEmpty(content, header, Name);                                              \
  }

TAVREL_PARSE_INTO(LaunchElevatedRequest)
TAVREL_PARSE_INTO(LaunchElevatedResponse)
TAVREL_PARSE_INTO(FixDirectoryPrivilegesRequest)
TAVREL_PARSE_INTO(CreateDirectoryRequest)
TAVREL_PARSE_INTO(QueryProcessesInfoRequest)
TAVREL_PARSE_INTO(QueryProcessesInfoResponse)
TAVREL_PARSE_INTO(DeleteServiceRequest)
TAVREL_PARSE_INTO(DeleteServiceResponse)

TAVREL_PARSE_OPTIONAL(MoveAndVerifyGlobalDependencyRequest)
TAVREL_PARSE_OPTIONAL(MoveAndVerifyGlobalDependencyResponse)
TAVREL_PARSE_OPTIONAL(KillProcessRequest)
TAVREL_PARSE_OPTIONAL(KillProcessResponse)
TAVREL_PARSE_OPTIONAL(WaitForExitRequest)
TAVREL_PARSE_OPTIONAL(WaitForExitResponse)
TAVREL_PARSE_OPTIONAL(DeleteLockFilesRequest)
TAVREL_PARSE_OPTIONAL(RemoveCompatibilityFlagsResponse)

TAVREL_PARSE_EMPTY(ParseSetUpTavrelFilesAndDirectoriesRequest, "SetUpTavrelFilesAndDirectoriesRequest")
TAVREL_PARSE_EMPTY(ParseSetUpTavrelFilesAndDirectoriesResponse, "SetUpTavrelFilesAndDirectoriesResponse")
TAVREL_PARSE_EMPTY(ParseDeleteStaleLockFilesRequest, "DeleteStaleLockFilesRequest")
TAVREL_PARSE_EMPTY(ParseDeleteStaleLockFilesResponse, "DeleteStaleLockFilesResponse")
// The name under which this message has always been logged.
TAVREL_PARSE_EMPTY(ParseRemoveCompatibilityFlagsRequest, "RemoveCompatibilityFlags")

#undef TAVREL_PARSE_INTO
#undef TAVREL_PARSE_OPTIONAL
#undef TAVREL_PARSE_EMPTY

}  // namespace tavrel::service_message_interchange
