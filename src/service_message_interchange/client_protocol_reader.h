#pragma once
// `ClientProtocolReader`: reads the privileged service's frames (sort 4) from a stream socket
// and parses and verifies their content. A Parse operation gives the message (or true for the
// types without content) only when the content is complete, parses with every required field
// and carries a matching authentication code under the channel's key; otherwise it logs the
// reason with the message's name and gives nullopt (or false).
//
//   StreamSocket socket(fd);
//   ClientProtocolReader reader(socket, channelKey);
//   while (auto frame = reader.readFrame()) {
//     if (frame->header.type() == privileged_service::KILL_PROCESS_REQUEST)
//       if (auto request = reader.ParseKillProcessRequest(frame->content, frame->header)) ...
//   }

#include <optional>
#include <string>
#include <string_view>

#include "protocols/frame.h"
#include "protocols/header.pb.h"
#include "protocols/privileged_service.pb.h"

namespace tavrel::service_message_interchange {

class StreamSocket;

class ClientProtocolReader {
public:
  using Header = zarn::protocols::pb::Header;

  // The key is the channel's shared secret; it must not be empty.
  ClientProtocolReader(StreamSocket& socket, std::string authenticationKey);

  // The next frame from the socket; nullopt when the peer closed the connection. Socket and
  // framing failures throw.
  std::optional<protocols::Frame> readFrame();

  std::optional<protocols::privileged_service::LaunchElevatedRequest> ParseLaunchElevatedRequest(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::LaunchElevatedResponse> ParseLaunchElevatedResponse(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::FixDirectoryPrivilegesRequest> ParseFixDirectoryPrivilegesRequest(
      std::string_view content, const Header& header) const;
  bool ParseFixDirectoryPrivilegesResponse(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::CreateDirectoryRequest> ParseCreateDirectoryRequest(
      std::string_view content, const Header& header) const;
  bool ParseCreateDirectoryResponse(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::QueryProcessesInfoRequest> ParseQueryProcessesInfoRequest(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::QueryProcessesInfoResponse> ParseQueryProcessesInfoResponse(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::DeleteServiceRequest> ParseDeleteServiceRequest(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::DeleteServiceResponse> ParseDeleteServiceResponse(
      std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::MoveAndVerifyGlobalDependencyRequest>
  ParseMoveAndVerifyGlobalDependencyRequest(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::MoveAndVerifyGlobalDependencyResponse>
  ParseMoveAndVerifyGlobalDependencyResponse(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::KillProcessRequest> ParseKillProcessRequest(std::string_view content,
                                                                                           const Header& header) const;
  std::optional<protocols::privileged_service::KillProcessResponse> ParseKillProcessResponse(
      std::string_view content, const Header& header) const;
  bool ParseWriteVulkanRegistryKeysRequest(std::string_view content, const Header& header) const;
  bool ParseWriteVulkanRegistryKeysResponse(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::WaitForExitRequest> ParseWaitForExitRequest(std::string_view content,
                                                                                           const Header& header) const;
  std::optional<protocols::privileged_service::WaitForExitResponse> ParseWaitForExitResponse(
      std::string_view content, const Header& header) const;
  bool ParseSetUpTavrelFilesAndDirectoriesRequest(std::string_view content, const Header& header) const;
  bool ParseSetUpTavrelFilesAndDirectoriesResponse(std::string_view content, const Header& header) const;
  bool ParseUpdateVersionInRegistryRequest(std::string_view content, const Header& header) const;
  bool ParseUpdateVersionInRegistryResponse(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::DeleteLockFilesRequest> ParseDeleteLockFilesRequest(
      std::string_view content, const Header& header) const;
  bool ParseDeleteLockFilesResponse(std::string_view content, const Header& header) const;
  bool ParseDeleteStaleLockFilesRequest(std::string_view content, const Header& header) const;
  bool ParseDeleteStaleLockFilesResponse(std::string_view content, const Header& header) const;
  bool ParseRemoveCompatibilityFlagsRequest(std::string_view content, const Header& header) const;
  std::optional<protocols::privileged_service::RemoveCompatibilityFlagsResponse> ParseRemoveCompatibilityFlagsResponse(
      std::string_view content, const Header& header) const;

private:
  template <typename Message>
  std::optional<Message> parseContent(std::string_view name, std::string_view content, const Header& header) const;
  bool parseEmpty(std::string_view name, std::string_view content, const Header& header) const;
  bool hasContent(std::string_view name, std::string_view content, const Header& header) const;
  bool verified(std::string_view name, const Header& header, std::string_view signedBytes) const;

  StreamSocket& socket_;
  std::string authenticationKey_;
};

}  // namespace tavrel::service_message_interchange
