#include "service_message_interchange/client_protocol_writer.h"

#include <Poco/Exception.h>

#include "file_system/path.h"
#include "protocols/privileged_service.pb.h"
#include "security/signature.h"
#include "service_library/logger.h"
#include "service_message_interchange/privileged_service_interface.h"

namespace tavrel::service_message_interchange {

namespace ps = protocols::privileged_service;
using service_library::Logger;

ClientProtocolWriter::ClientProtocolWriter(Poco::Net::StreamSocket& socket, security::RsaPrivateKey messageKey)
    : GenericZarnPbWriter(socket, ps::MESSAGE_SORT), messageKey_(std::move(messageKey)) {}

ClientProtocolWriter::~ClientProtocolWriter() = default;

bool ClientProtocolWriter::sendGenericResponse(const Header& request, Header_Code code,
                                               const std::string& description) {
  return sendGenericResponseImpl(request, privilegedServiceRequestTypeToResponseType(request.type()), code, description,
                                 messageKey_);
}

bool ClientProtocolWriter::send(std::string_view failureText, fundamentals::Optional<std::uint32_t> oseq,
                                fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type,
                                fundamentals::Optional<Header_Code> code,
                                const google::protobuf::MessageLite* message) {
  try {
    const std::string content = message ? message->SerializeAsString() : std::string();
    sendContentImpl(oseq, rseq, type, content, code, "", messageKey_);
    return true;
  } catch (const Poco::Exception& e) {
    Logger::ExceptionError(e, "{}", failureText);
    return false;
  }
}

bool ClientProtocolWriter::sendRequest(std::string_view failureText, std::uint32_t type, std::uint32_t id,
                                       const google::protobuf::MessageLite* message) {
  return send(failureText, id, std::nullopt, type, std::nullopt, message);
}

bool ClientProtocolWriter::sendResponse(std::string_view failureText, std::uint32_t type,
                                        fundamentals::Optional<std::uint32_t> id,
                                        const google::protobuf::MessageLite* message) {
  return send(failureText, std::nullopt, id, type, Header::OK, message);
}

bool ClientProtocolWriter::sendLaunchElevatedRequest(std::uint32_t id, const std::string& executablePath,
                                                     const std::string& arguments, const std::string& workingDirectory,
                                                     bool firstFlag, bool secondFlag) {
  ps::LaunchElevatedRequest message;
  message.set_executable_path(executablePath);
  message.set_arguments(arguments);
  message.set_working_directory(workingDirectory);
  message.set_launch_option(firstFlag);
  message.set_wait_for_exit(secondFlag);
  return sendRequest("Error sending LaunchElevatedRequest", ps::LAUNCH_ELEVATED_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendLaunchElevatedResponse(fundamentals::Optional<std::uint32_t> id,
                                                      std::uint32_t processId) {
  ps::LaunchElevatedResponse message;
  message.set_process_id(processId);
  return sendResponse("Error sending LaunchElevatedResponse", ps::LAUNCH_ELEVATED_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendFixDirectoryPrivilegesRequest(std::uint32_t id, const std::string& folder) {
  ps::FixDirectoryPrivilegesRequest message;
  message.set_path(folder);
  return sendRequest("Error sending FixDirectoryPrivilegesRequest", ps::FIX_DIRECTORY_PRIVILEGES_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendCreateDirectoryRequest(std::uint32_t id, const std::string& folder) {
  ps::CreateDirectoryRequest message;
  message.set_path(folder);
  return sendRequest("Error sending CreateDirectoryRequest", ps::CREATE_DIRECTORY_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendQueryProcessesInfoRequest(std::uint32_t id,
                                                         const std::vector<std::uint32_t>& processIds) {
  ps::QueryProcessesInfoRequest message;
  for (const auto processId : processIds) message.add_process_ids(processId);
  return sendRequest("Error sending QueryProcessesInfoRequest", ps::QUERY_PROCESSES_INFO_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendQueryProcessesInfoResponse(std::uint32_t id,
                                                          const std::vector<ProcessInfoProto>& processes) {
  ps::QueryProcessesInfoResponse message;
  for (const auto& process : processes) {
    auto* record = message.add_processes();
    record->set_first_flag(process.elevated);
    record->set_process_id(process.processId);
    record->set_first_text(process.executablePath);
    record->set_second_flag(process.informationRead);
    record->set_second_text(process.arguments);
  }
  return sendResponse("Error sending QueryProcessesInfoResponse", ps::QUERY_PROCESSES_INFO_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendDeleteServiceRequest(std::uint32_t id, const std::string& serviceName) {
  ps::DeleteServiceRequest message;
  message.set_service_name(serviceName);
  return sendRequest("Error sending DeleteServiceRequest.", ps::DELETE_SERVICE_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendDeleteServiceResponse(std::uint32_t id, bool deleted) {
  ps::DeleteServiceResponse message;
  message.set_success(deleted);
  return sendResponse("Error sending DeleteServiceResponse.", ps::DELETE_SERVICE_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendMoveAndVerifyGlobalDependencyRequest(std::uint32_t id, const std::string& dependency,
                                                                    const std::string& detail,
                                                                    const security::Signature& signature) {
  ps::MoveAndVerifyGlobalDependencyRequest message;
  message.set_dependency_id(dependency);
  message.set_dependency_detail(detail);
  message.set_signature(signature.encoded());
  return sendRequest("Error sending MoveAndVerifyGlobalDependencyRequest",
                     ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendMoveAndVerifyGlobalDependencyResponse(std::uint32_t id, MoveAndVerifyResult result) {
  const int value = static_cast<int>(result);
  if (value < 0 || value > 2) {
    Logger::Error("Unrecognized MoveAndVerifyResult: {}", value);
    return false;
  }
  ps::MoveAndVerifyGlobalDependencyResponse message;
  message.set_result(static_cast<ps::MoveAndVerifyGlobalDependencyResponse_Result>(value));
  return sendResponse("Error sending MoveAndVerifyGlobalDependencyResponse.",
                      ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendKillProcessRequest(std::uint32_t id, std::uint32_t processId) {
  ps::KillProcessRequest message;
  message.set_process_id(processId);
  return sendRequest("Error sending KillProcessRequest.", ps::KILL_PROCESS_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendKillProcessResponse(std::uint32_t id, bool killed) {
  ps::KillProcessResponse message;
  message.set_success(killed);
  return sendResponse("Error sending KillProcessResponse.", ps::KILL_PROCESS_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendWriteVulkanRegistryKeysRequest(std::uint32_t id) {
  return sendRequest("Error sending WriteVulkanRegistryKeysRequest.", ps::WRITE_VULKAN_REGISTRY_KEYS_REQUEST, id,
                     nullptr);
}

bool ClientProtocolWriter::sendWaitForExitRequest(std::uint32_t id, std::uint32_t processId) {
  ps::WaitForExitRequest message;
  message.set_process_id(processId);
  return sendRequest("Error sending WaitForExitRequest.", ps::WAIT_FOR_EXIT_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendWaitForExitResponse(std::uint32_t id, fundamentals::Optional<std::int32_t> exitCode) {
  ps::WaitForExitResponse message;
  if (exitCode) message.set_exit_code(*exitCode);
  return sendResponse("Error sending WaitForExitResponse.", ps::WAIT_FOR_EXIT_RESPONSE, id, &message);
}

bool ClientProtocolWriter::sendSetUpTavrelFilesAndDirectoriesRequest(std::uint32_t id) {
  return sendRequest("Error sending SetUpTavrelFilesAndDirectoriesRequest.",
                     ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST, id, nullptr);
}

bool ClientProtocolWriter::sendUpdateVersionInRegistryRequest(std::uint32_t id) {
  return sendRequest("Error sending UpdateVersionInRegistryRequest.", ps::UPDATE_VERSION_IN_REGISTRY_REQUEST, id,
                     nullptr);
}

bool ClientProtocolWriter::sendDeleteLockFilesRequest(std::uint32_t id, const std::vector<std::string>& lockFiles) {
  ps::DeleteLockFilesRequest message;
  for (const auto& lockFile : lockFiles) message.add_targets(lockFile);
  return sendRequest("Error sending DeleteClientLockFileRequest.", ps::DELETE_LOCK_FILES_REQUEST, id, &message);
}

bool ClientProtocolWriter::sendDeleteStaleLockFilesRequest(std::uint32_t id) {
  return sendRequest("Error sending DeleteStaleLockFilesRequest.", ps::DELETE_STALE_LOCK_FILES_REQUEST, id, nullptr);
}

bool ClientProtocolWriter::sendRemoveCompatibilityFlagsRequest(std::uint32_t id) {
  return sendRequest("Error sending RemoveCompatibilityFlagsRequest.", ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST, id,
                     nullptr);
}

bool ClientProtocolWriter::sendRemoveCompatibilityFlagsResponse(std::uint32_t id,
                                                                const std::set<file_system::Path>& paths) {
  ps::RemoveCompatibilityFlagsResponse message;
  for (const auto& path : paths) message.add_paths(path.string());
  return sendResponse("Error sending RemoveCompatibilityFlagsResponse.", ps::REMOVE_COMPATIBILITY_FLAGS_RESPONSE, id,
                      &message);
}

}  // namespace tavrel::service_message_interchange
