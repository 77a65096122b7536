#include "service_message_interchange/client_protocol_writer.h"

#include <exception>

#include "error_handling/traced_error.h"
#include "protocols/authentication_code.h"
#include "protocols/frame.h"
#include "service_library/logger.h"
#include "service_message_interchange/stream_socket.h"

namespace tavrel::service_message_interchange {

namespace ps = protocols::privileged_service;
using service_library::Logger;

namespace {

std::string serialised(const google::protobuf::MessageLite& message) { return message.SerializePartialAsString(); }

bool isRequestType(std::uint32_t type) { return type % 2 == 1 && ps::MessageType_IsValid(static_cast<int>(type)); }

}  // namespace

ClientProtocolWriter::ClientProtocolWriter(StreamSocket& socket, std::string authenticationKey)
    : socket_(socket), authenticationKey_(std::move(authenticationKey)) {
  if (authenticationKey_.empty()) {
    throw error_handling::TracedError("The privileged-service channel needs a non-empty authentication key");
  }
}

bool ClientProtocolWriter::sendFrame(std::string_view name, Header header, const std::string& content) {
  try {
    protocols::signHeader(header, authenticationKey_, std::string_view(content));
    socket_.writeAll(protocols::writeFrame(std::move(header), std::string_view(content)));
    return true;
  } catch (const std::exception& e) {
    Logger::Error("Failed sending '{}': {}", name, error_handling::shortErrorMessage(e));
    return false;
  }
}

bool ClientProtocolWriter::sendRequest(std::string_view name, ps::MessageType type, std::uint32_t oseq,
                                       const std::string& content) {
  Header header;
  header.set_sort(ps::MESSAGE_SORT);
  header.set_type(type);
  header.set_oseq(oseq);
  header.set_size(static_cast<std::uint32_t>(content.size()));
  return sendFrame(name, std::move(header), content);
}

bool ClientProtocolWriter::sendResponse(std::string_view name, ps::MessageType type, std::uint32_t rseq,
                                        const std::string& content) {
  Header header;
  header.set_sort(ps::MESSAGE_SORT);
  header.set_type(type);
  header.set_rseq(rseq);
  header.set_code(Header::OK);
  header.set_size(static_cast<std::uint32_t>(content.size()));
  return sendFrame(name, std::move(header), content);
}

bool ClientProtocolWriter::sendLaunchElevatedRequest(std::uint32_t oseq, const std::string& executablePath,
                                                     const std::string& arguments, const std::string& workingDirectory,
                                                     bool launchOption, bool waitForExit) {
  ps::LaunchElevatedRequest message;
  message.set_executable_path(executablePath);
  message.set_arguments(arguments);
  message.set_working_directory(workingDirectory);
  message.set_launch_option(launchOption);
  message.set_wait_for_exit(waitForExit);
  return sendRequest("LaunchElevatedRequest", ps::LAUNCH_ELEVATED_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendLaunchElevatedResponse(std::uint32_t rseq, std::uint32_t processId) {
  ps::LaunchElevatedResponse message;
  message.set_process_id(processId);
  return sendResponse("LaunchElevatedResponse", ps::LAUNCH_ELEVATED_RESPONSE, rseq, serialised(message));
}

bool ClientProtocolWriter::sendFixDirectoryPrivilegesRequest(std::uint32_t oseq, const std::string& path) {
  ps::FixDirectoryPrivilegesRequest message;
  message.set_path(path);
  return sendRequest("FixDirectoryPrivilegesRequest", ps::FIX_DIRECTORY_PRIVILEGES_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendCreateDirectoryRequest(std::uint32_t oseq, const std::string& path) {
  ps::CreateDirectoryRequest message;
  message.set_path(path);
  return sendRequest("CreateDirectoryRequest", ps::CREATE_DIRECTORY_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendQueryProcessesInfoRequest(std::uint32_t oseq,
                                                         const std::vector<std::uint32_t>& processIds) {
  ps::QueryProcessesInfoRequest message;
  for (auto id : processIds) message.add_process_ids(id);
  return sendRequest("QueryProcessesInfoRequest", ps::QUERY_PROCESSES_INFO_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendQueryProcessesInfoResponse(std::uint32_t rseq,
                                                          const std::vector<ps::ProcessInfo>& processes) {
  ps::QueryProcessesInfoResponse message;
  for (const auto& process : processes) *message.add_processes() = process;
  return sendResponse("QueryProcessesInfoResponse", ps::QUERY_PROCESSES_INFO_RESPONSE, rseq, serialised(message));
}

bool ClientProtocolWriter::sendDeleteServiceRequest(std::uint32_t oseq, const std::string& serviceName) {
  ps::DeleteServiceRequest message;
  message.set_service_name(serviceName);
  return sendRequest("DeleteServiceRequest", ps::DELETE_SERVICE_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendDeleteServiceResponse(std::uint32_t rseq, bool success) {
  ps::DeleteServiceResponse message;
  message.set_success(success);
  return sendResponse("DeleteServiceResponse", ps::DELETE_SERVICE_RESPONSE, rseq, serialised(message));
}

bool ClientProtocolWriter::sendMoveAndVerifyGlobalDependencyRequest(std::uint32_t oseq, const std::string& dependencyId,
                                                                    const std::string& dependencyDetail,
                                                                    const std::string& signature) {
  ps::MoveAndVerifyGlobalDependencyRequest message;
  message.set_dependency_id(dependencyId);
  message.set_dependency_detail(dependencyDetail);
  message.set_signature(signature);
  return sendRequest("MoveAndVerifyGlobalDependencyRequest", ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_REQUEST, oseq,
                     serialised(message));
}

bool ClientProtocolWriter::sendMoveAndVerifyGlobalDependencyResponse(
    std::uint32_t rseq, ps::MoveAndVerifyGlobalDependencyResponse_Result result) {
  if (!ps::MoveAndVerifyGlobalDependencyResponse_Result_IsValid(static_cast<int>(result))) {
    throw error_handling::TracedError(fmt::format("Unrecognized MoveAndVerifyResult: {}", static_cast<int>(result)));
  }
  ps::MoveAndVerifyGlobalDependencyResponse message;
  message.set_result(result);
  return sendResponse("MoveAndVerifyGlobalDependencyResponse", ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE, rseq,
                      serialised(message));
}

bool ClientProtocolWriter::sendKillProcessRequest(std::uint32_t oseq, std::uint32_t processId) {
  ps::KillProcessRequest message;
  message.set_process_id(processId);
  return sendRequest("KillProcessRequest", ps::KILL_PROCESS_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendKillProcessResponse(std::uint32_t rseq, bool success) {
  ps::KillProcessResponse message;
  message.set_success(success);
  return sendResponse("KillProcessResponse", ps::KILL_PROCESS_RESPONSE, rseq, serialised(message));
}

bool ClientProtocolWriter::sendWaitForExitRequest(std::uint32_t oseq, std::uint32_t processId) {
  ps::WaitForExitRequest message;
  message.set_process_id(processId);
  return sendRequest("WaitForExitRequest", ps::WAIT_FOR_EXIT_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendWaitForExitResponse(std::uint32_t rseq, std::optional<std::int32_t> exitCode) {
  ps::WaitForExitResponse message;
  if (exitCode) message.set_exit_code(*exitCode);
  return sendResponse("WaitForExitResponse", ps::WAIT_FOR_EXIT_RESPONSE, rseq, serialised(message));
}

bool ClientProtocolWriter::sendDeleteLockFilesRequest(std::uint32_t oseq, const std::vector<std::string>& targets) {
  ps::DeleteLockFilesRequest message;
  for (const auto& target : targets) message.add_targets(target);
  return sendRequest("DeleteLockFilesRequest", ps::DELETE_LOCK_FILES_REQUEST, oseq, serialised(message));
}

bool ClientProtocolWriter::sendRemoveCompatibilityFlagsResponse(std::uint32_t rseq,
                                                                const std::vector<std::string>& paths) {
  ps::RemoveCompatibilityFlagsResponse message;
  for (const auto& path : paths) message.add_paths(path);
  return sendResponse("RemoveCompatibilityFlagsResponse", ps::REMOVE_COMPATIBILITY_FLAGS_RESPONSE, rseq,
                      serialised(message));
}

bool ClientProtocolWriter::sendWriteVulkanRegistryKeysRequest(std::uint32_t oseq) {
  return sendRequest("WriteVulkanRegistryKeysRequest", ps::WRITE_VULKAN_REGISTRY_KEYS_REQUEST, oseq, {});
}

bool ClientProtocolWriter::sendSetUpTavrelFilesAndDirectoriesRequest(std::uint32_t oseq) {
  return sendRequest("SetUpTavrelFilesAndDirectoriesRequest", ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST, oseq,
                     {});
}

bool ClientProtocolWriter::sendUpdateVersionInRegistryRequest(std::uint32_t oseq) {
  return sendRequest("UpdateVersionInRegistryRequest", ps::UPDATE_VERSION_IN_REGISTRY_REQUEST, oseq, {});
}

bool ClientProtocolWriter::sendDeleteStaleLockFilesRequest(std::uint32_t oseq) {
  return sendRequest("DeleteStaleLockFilesRequest", ps::DELETE_STALE_LOCK_FILES_REQUEST, oseq, {});
}

bool ClientProtocolWriter::sendRemoveCompatibilityFlagsRequest(std::uint32_t oseq) {
  return sendRequest("RemoveCompatibilityFlagsRequest", ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST, oseq, {});
}

bool ClientProtocolWriter::sendGenericResponse(const Header& request, Header_Code code,
                                               const std::string& description) {
  Header header;
  header.set_sort(ps::MESSAGE_SORT);
  header.set_type(isRequestType(request.type()) ? request.type() + 1 : static_cast<std::uint32_t>(ps::UNKNOWN_MESSAGE));
  if (request.has_oseq()) header.set_rseq(request.oseq());
  header.set_code(code);
  if (!description.empty()) header.set_description(description);
  if (code == Header::UNAVAILABLE) header.set_retry_after(1);
  return sendFrame("GenericResponse", std::move(header), {});
}

}  // namespace tavrel::service_message_interchange
