#pragma once
// `ClientProtocolWriter`: the privileged-service messages (sort 4) over a framed socket
// connection, one send per request and per answer with content, and `sendGenericResponse` for
// the header-only answers. Every frame carries the authentication code under the message key, a
// setting that both ends share. A send gives false (after logging an error) when the socket
// fails; a request's id becomes its oseq, an answer's id its rseq with code 200.
//
//   ClientProtocolWriter writer(socket, messageKey);
//   writer.sendKillProcessRequest(7, pid);                 // oseq 7
//   writer.sendKillProcessResponse(7, true);               // rseq 7, code 200
//   writer.sendGenericResponse(requestHeader, Header::UNAVAILABLE, "busy");

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fundamentals/optional.h"
#include "service_message_interchange/generic_zarn_pb.h"

namespace google::protobuf {
class MessageLite;
}
namespace tavrel::file_system {
class Path;
}
namespace tavrel::security {
class Signature;
}

namespace tavrel::service_message_interchange {

enum class MoveAndVerifyResult : int;

// One process record of a processes-information answer, member by member in the order of the
// record's fields.
struct ProcessInfoProto {
  bool elevated = false;
  std::uint32_t processId = 0;
  std::string executablePath;
  bool informationRead = false;
  std::string arguments;
};

class ClientProtocolWriter : public internals::GenericZarnPbWriter {
public:
  ClientProtocolWriter(Poco::Net::StreamSocket& socket, security::RsaPrivateKey messageKey);
  ~ClientProtocolWriter() override;

  // Header-only answer to `request`, typed by the privileged-service answer table.
  bool sendGenericResponse(const Header& request, Header_Code code, const std::string& description) override;

  bool sendLaunchElevatedRequest(std::uint32_t id, const std::string& executablePath, const std::string& arguments,
                                 const std::string& workingDirectory, bool firstFlag, bool secondFlag);
  bool sendLaunchElevatedResponse(fundamentals::Optional<std::uint32_t> id, std::uint32_t processId);
  bool sendFixDirectoryPrivilegesRequest(std::uint32_t id, const std::string& folder);
  bool sendCreateDirectoryRequest(std::uint32_t id, const std::string& folder);
  bool sendQueryProcessesInfoRequest(std::uint32_t id, const std::vector<std::uint32_t>& processIds);
  bool sendQueryProcessesInfoResponse(std::uint32_t id, const std::vector<ProcessInfoProto>& processes);
  bool sendDeleteServiceRequest(std::uint32_t id, const std::string& serviceName);
  bool sendDeleteServiceResponse(std::uint32_t id, bool deleted);
  bool sendMoveAndVerifyGlobalDependencyRequest(std::uint32_t id, const std::string& dependency,
                                                const std::string& detail, const security::Signature& signature);
  // A result above 2 is logged and refused before anything is written.
  bool sendMoveAndVerifyGlobalDependencyResponse(std::uint32_t id, MoveAndVerifyResult result);
  bool sendKillProcessRequest(std::uint32_t id, std::uint32_t processId);
  bool sendKillProcessResponse(std::uint32_t id, bool killed);
  bool sendWriteVulkanRegistryKeysRequest(std::uint32_t id);
  bool sendWaitForExitRequest(std::uint32_t id, std::uint32_t processId);
  bool sendWaitForExitResponse(std::uint32_t id, fundamentals::Optional<std::int32_t> exitCode);
  bool sendSetUpTavrelFilesAndDirectoriesRequest(std::uint32_t id);
  bool sendUpdateVersionInRegistryRequest(std::uint32_t id);
  bool sendDeleteLockFilesRequest(std::uint32_t id, const std::vector<std::string>& lockFiles);
  bool sendDeleteStaleLockFilesRequest(std::uint32_t id);
  bool sendRemoveCompatibilityFlagsRequest(std::uint32_t id);
  bool sendRemoveCompatibilityFlagsResponse(std::uint32_t id, const std::set<file_system::Path>& paths);

private:
  bool sendRequest(std::string_view failureText, std::uint32_t type, std::uint32_t id,
                   const google::protobuf::MessageLite* message);
  bool sendResponse(std::string_view failureText, std::uint32_t type, fundamentals::Optional<std::uint32_t> id,
                    const google::protobuf::MessageLite* message);
  bool send(std::string_view failureText, fundamentals::Optional<std::uint32_t> oseq,
            fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type, fundamentals::Optional<Header_Code> code,
            const google::protobuf::MessageLite* message);

  MessageKey messageKey_;
};

}  // namespace tavrel::service_message_interchange
