#pragma once
// `ClientProtocolWriter`: writes the privileged service's frames (sort 4) to a stream socket,
// one send per request and per answer with content, and `sendGenericResponse` for the
// header-only answers. Every frame carries the authentication code under the channel's key.
// A send gives false (after logging an error) when the frame could not be written.
//
//   StreamSocket socket(fd);
//   ClientProtocolWriter writer(socket, channelKey);
//   writer.sendKillProcessRequest(7, pid);                 // oseq 7
//   writer.sendKillProcessResponse(7, true);               // rseq 7, code 200
//   writer.sendGenericResponse(requestHeader, Header_Code_UNAVAILABLE, "busy");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/header.pb.h"
#include "protocols/privileged_service.pb.h"

namespace tavrel::service_message_interchange {

class StreamSocket;

class ClientProtocolWriter {
public:
  using Header = zarn::protocols::pb::Header;
  using Header_Code = zarn::protocols::pb::Header_Code;

  // The key is the channel's shared secret; it must not be empty.
  ClientProtocolWriter(StreamSocket& socket, std::string authenticationKey);

  bool sendLaunchElevatedRequest(std::uint32_t oseq, const std::string& executablePath, const std::string& arguments,
                                 const std::string& workingDirectory, bool launchOption, bool waitForExit);
  bool sendLaunchElevatedResponse(std::uint32_t rseq, std::uint32_t processId);
  bool sendFixDirectoryPrivilegesRequest(std::uint32_t oseq, const std::string& path);
  bool sendCreateDirectoryRequest(std::uint32_t oseq, const std::string& path);
  bool sendQueryProcessesInfoRequest(std::uint32_t oseq, const std::vector<std::uint32_t>& processIds);
  bool sendQueryProcessesInfoResponse(std::uint32_t rseq,
                                      const std::vector<protocols::privileged_service::ProcessInfo>& processes);
  bool sendDeleteServiceRequest(std::uint32_t oseq, const std::string& serviceName);
  bool sendDeleteServiceResponse(std::uint32_t rseq, bool success);
  bool sendMoveAndVerifyGlobalDependencyRequest(std::uint32_t oseq, const std::string& dependencyId,
                                                const std::string& dependencyDetail, const std::string& signature);
  // Throws a TracedError "Unrecognized MoveAndVerifyResult: {}" for a result outside 0 to 2.
  bool sendMoveAndVerifyGlobalDependencyResponse(
      std::uint32_t rseq, protocols::privileged_service::MoveAndVerifyGlobalDependencyResponse_Result result);
  bool sendKillProcessRequest(std::uint32_t oseq, std::uint32_t processId);
  bool sendKillProcessResponse(std::uint32_t rseq, bool success);
  bool sendWaitForExitRequest(std::uint32_t oseq, std::uint32_t processId);
  bool sendWaitForExitResponse(std::uint32_t rseq, std::optional<std::int32_t> exitCode);
  bool sendDeleteLockFilesRequest(std::uint32_t oseq, const std::vector<std::string>& targets);
  bool sendRemoveCompatibilityFlagsResponse(std::uint32_t rseq, const std::vector<std::string>& paths);

  bool sendWriteVulkanRegistryKeysRequest(std::uint32_t oseq);
  bool sendSetUpTavrelFilesAndDirectoriesRequest(std::uint32_t oseq);
  bool sendUpdateVersionInRegistryRequest(std::uint32_t oseq);
  bool sendDeleteStaleLockFilesRequest(std::uint32_t oseq);
  bool sendRemoveCompatibilityFlagsRequest(std::uint32_t oseq);

  // Header-only answer to `request`: its answer type (UNKNOWN_MESSAGE for a type that is not a
  // request), rseq = its oseq when it had one, the code, the description when not empty and
  // retry_after 1 for 503.
  bool sendGenericResponse(const Header& request, Header_Code code, const std::string& description);

private:
  bool sendRequest(std::string_view name, protocols::privileged_service::MessageType type, std::uint32_t oseq,
                   const std::string& content);
  bool sendResponse(std::string_view name, protocols::privileged_service::MessageType type, std::uint32_t rseq,
                    const std::string& content);
  bool sendFrame(std::string_view name, Header header, const std::string& content);

  StreamSocket& socket_;
  std::string authenticationKey_;
};

}  // namespace tavrel::service_message_interchange
