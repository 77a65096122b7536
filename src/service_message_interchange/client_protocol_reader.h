#pragma once
// `ClientProtocolReader`: parses the privileged-service messages (sort 4) of frames read from a
// framed socket connection. A parse operation accepts a message only when its content is
// complete, parses with every required field and carries the authentication code of the message
// key (a setting both ends share); otherwise it logs why and gives false or nothing.
//
//   ClientProtocolReader reader(socket, messageKey);
//   Header header;
//   std::vector<char> content;
//   if (reader.frameReader().readWholePacket(header, content, 5) == internals::FrameRead &&
//       header.type() == privileged_service::KILL_PROCESS_REQUEST)
//     if (auto request = reader.ParseKillProcessRequest(content, header)) kill(request->process_id());

#include <vector>

#include "fundamentals/optional.h"
#include "protocols/privileged_service.pb.h"
#include "service_message_interchange/generic_zarn_pb.h"

namespace tavrel::service_message_interchange {

class ClientProtocolReader {
public:
  using Content = std::vector<char>;

  ClientProtocolReader(Poco::Net::StreamSocket& socket, security::RsaPrivateKey messageKey);

  // Whole frames from the connection.
  internals::GenericZarnPbReader& frameReader() { return frameReader_; }

  bool ParseLaunchElevatedRequest(const Content& content, const Header& header,
                                  protocols::privileged_service::LaunchElevatedRequest& message) const;
  bool ParseLaunchElevatedResponse(const Content& content, const Header& header,
                                   protocols::privileged_service::LaunchElevatedResponse& message) const;
  bool ParseFixDirectoryPrivilegesRequest(const Content& content, const Header& header,
                                          protocols::privileged_service::FixDirectoryPrivilegesRequest& message) const;
  bool ParseCreateDirectoryRequest(const Content& content, const Header& header,
                                   protocols::privileged_service::CreateDirectoryRequest& message) const;
  bool ParseQueryProcessesInfoRequest(const Content& content, const Header& header,
                                      protocols::privileged_service::QueryProcessesInfoRequest& message) const;
  bool ParseQueryProcessesInfoResponse(const Content& content, const Header& header,
                                       protocols::privileged_service::QueryProcessesInfoResponse& message) const;
  bool ParseDeleteServiceRequest(const Content& content, const Header& header,
                                 protocols::privileged_service::DeleteServiceRequest& message) const;
  bool ParseDeleteServiceResponse(const Content& content, const Header& header,
                                  protocols::privileged_service::DeleteServiceResponse& message) const;

  fundamentals::Optional<protocols::privileged_service::MoveAndVerifyGlobalDependencyRequest>
  ParseMoveAndVerifyGlobalDependencyRequest(const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::MoveAndVerifyGlobalDependencyResponse>
  ParseMoveAndVerifyGlobalDependencyResponse(const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::KillProcessRequest> ParseKillProcessRequest(
      const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::KillProcessResponse> ParseKillProcessResponse(
      const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::WaitForExitRequest> ParseWaitForExitRequest(
      const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::WaitForExitResponse> ParseWaitForExitResponse(
      const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::DeleteLockFilesRequest> ParseDeleteLockFilesRequest(
      const Content& content, const Header& header) const;
  fundamentals::Optional<protocols::privileged_service::RemoveCompatibilityFlagsResponse>
  ParseRemoveCompatibilityFlagsResponse(const Content& content, const Header& header) const;

  bool ParseSetUpTavrelFilesAndDirectoriesRequest(const Content& content, const Header& header) const;
  bool ParseSetUpTavrelFilesAndDirectoriesResponse(const Content& content, const Header& header) const;
  bool ParseDeleteStaleLockFilesRequest(const Content& content, const Header& header) const;
  bool ParseDeleteStaleLockFilesResponse(const Content& content, const Header& header) const;
  bool ParseRemoveCompatibilityFlagsRequest(const Content& content, const Header& header) const;

private:
  template <typename Message>
  fundamentals::Optional<Message> parsed(const Content& content, const Header& header, const char* name) const;
  bool parsedEmpty(const Content& content, const Header& header, const char* name) const;

  internals::GenericZarnPbReader frameReader_;
  MessageKey messageKey_;
};

}  // namespace tavrel::service_message_interchange
