#include "communication_service/service/storage/storage_request_handlers.h"

#include <set>

#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/db/local_storage_manager.h"
#include "communication_service/service/storage/authorizing_storage_client.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/service/storage_client.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

namespace tavrel::communication_service {

namespace pb = protocols::communication_service;
using Code = zarn::ZarnPbResponseCode;
using internals::ParseRequestContent;
using internals::RequestHandlerAnswer;
using internals::SendRequestHandlerAnswer;

const std::map<pb::SynchronizationPolicy, SynchronizationOptions::PolicyType> synchronizationPolicyConversionMap{
    {pb::SYNCHRONIZATION_POLICY_FAIL_ON_CONFLICT, SynchronizationOptions::FAIL_ON_CONFLICT},
    {pb::SYNCHRONIZATION_POLICY_PREFER_LOCAL, SynchronizationOptions::PREFER_LOCAL},
    {pb::SYNCHRONIZATION_POLICY_PREFER_REMOTE, SynchronizationOptions::PREFER_REMOTE},
    {pb::SYNCHRONIZATION_POLICY_SKIP_CONFLICTS, SynchronizationOptions::SKIP_CONFLICTS},
};

const std::map<zarn::FailureReason, pb::StorageSynchronizationFailureNotification_FailureReason>
    failureReasonConversionMap{
        {zarn::FailureReason::ABORTED, pb::StorageSynchronizationFailureNotification::FAILURE_REASON_ABORTED},
        {zarn::FailureReason::QUOTA_EXCEEDED,
         pb::StorageSynchronizationFailureNotification::FAILURE_REASON_QUOTA_EXCEEDED},
        {zarn::FailureReason::NO_SPACE_ON_LOCAL_DISK,
         pb::StorageSynchronizationFailureNotification::FAILURE_REASON_NO_DISC_SPACE},
    };

namespace {

constexpr const char* kDefaultStorageName = "__default";

bool IsStorageLocationName(const std::string& name) {
  return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") == std::string::npos;
}

// Absolute, valid UTF-8 and without "." or ".." elements.
bool IsStorageFolderText(const std::string& text, zarn::Path& folder) {
  if (!zarn::Path::Parse(text, folder) || !folder.IsAbsolute()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    const std::string element = text.substr(start, slash - start);
    if (element == "." || element == "..") return false;
    start = slash + 1;
  }
  return true;
}

SynchronizationOptions OptionsOf(const pb::StartStorageSynchronizationRequest& request) {
  const auto policy = request.has_policy() ? request.policy() : pb::SYNCHRONIZATION_POLICY_FAIL_ON_CONFLICT;
  const std::uint32_t flags = request.has_modifier_flags() ? request.modifier_flags() : 0;
  return SynchronizationOptions(synchronizationPolicyConversionMap.at(policy),
                                (flags & pb::SYNCHRONIZATION_MODIFIER_DO_NOT_PULL) == 0,
                                (flags & pb::SYNCHRONIZATION_MODIFIER_DO_NOT_PUSH) == 0,
                                (flags & pb::SYNCHRONIZATION_MODIFIER_RESTORE_MISSING) != 0,
                                (flags & pb::SYNCHRONIZATION_MODIFIER_DO_NOT_USE_DATABASE) == 0,
                                (flags & pb::SYNCHRONIZATION_MODIFIER_VERIFY_LOCAL_DATA) != 0,
                                (flags & pb::SYNCHRONIZATION_MODIFIER_DISABLE_LOCAL_DELETION) != 0);
}

std::string JoinStorages(const std::vector<StorageMetadata>& storages) {
  std::string text;
  for (const auto& storage : storages) text += (text.empty() ? "" : ", ") + storage.ToString();
  return text;
}

}  // namespace

// Turns the synchronisation's reports into notifications to the session that started it.
class ZarnPbStartStorageSynchronizationHandler::SynchronizeStorageListener : public IStorageClientSynchronizeListener {
public:
  SynchronizeStorageListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<CommunicationServiceContext> context, std::weak_ptr<ZarnPbSession> session)
      : logger_(Name(*context), std::move(loggerRoot)), context_(std::move(context)), session_(std::move(session)) {}

  void OnSynchronizationProgress(std::uint32_t numerator, std::uint32_t denominator) override {
    const auto session = session_.lock();
    if (!session) {
      logger_.Warning("OnSynchronizationProgress: session does not exists anymore; numerator=%u, denominator=%u",
                      numerator, denominator);
      return;
    }
    logger_.Debug("OnSynchronizationProgress: sending progress notification; numerator=%u, denominator=%u", numerator,
                  denominator);
    pb::StorageSynchronizationProgressNotification body;
    body.set_numerator(numerator);
    body.set_denominator(denominator);
    body.set_client_id(context_->GetClientID());
    Send(*session, pb::STORAGE_SYNCHRONIZATION_PROGRESS_NOTIFICATION, body,
         "Failed to serialize StorageSynchronizationProgressNotification");
  }

  void OnSynchronizationFinished() override {
    context_->ClearAuthorizingStorageClient();
    const auto session = session_.lock();
    if (!session) {
      logger_.Warning("OnSynchronizationSuccess: session does not exists anymore");
      return;
    }
    logger_.Info("OnSynchronizationSuccess: sending success notification");
    pb::StorageSynchronizationSuccessNotification body;
    body.set_client_id(context_->GetClientID());
    Send(*session, pb::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION, body,
         "Failed to serialize StorageSynchronizationSuccessNotification");
  }

  void OnSynchronizationError(zarn::FailureReason reason) override {
    context_->ClearAuthorizingStorageClient();
    const auto session = session_.lock();
    const auto number = static_cast<unsigned>(reason);
    if (!session) {
      logger_.Warning("OnSynchronizationFailure: session does not exists anymore; failureReason=%u", number);
      return;
    }
    logger_.Info("OnSynchronizationFailure: sending failure notification; failureReason=%u", number);
    auto body = Failure();
    const auto converted = failureReasonConversionMap.find(reason);
    body.set_failure_reason(converted == failureReasonConversionMap.end()
                                ? pb::StorageSynchronizationFailureNotification::FAILURE_REASON_UNDEFINED
                                : converted->second);
    Send(*session, pb::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, body,
         "Failed to serialize StorageSynchronizationFailureNotification");
  }

  void OnSynchronizationConflict(const zarn::Time& localTime, const zarn::Time& remoteTime) override {
    context_->ClearAuthorizingStorageClient();
    const auto session = session_.lock();
    const std::string local = localTime.ToISO8601String();
    const std::string remote = remoteTime.ToISO8601String();
    if (!session) {
      logger_.Warning(
          "OnSynchronizationConflict: session does not exists anymore; localStorageLastModifiedHostTime=%s, "
          "remoteStorageLastModifiedHostTime=%s",
          local.c_str(), remote.c_str());
      return;
    }
    logger_.Info(
        "OnSynchronizationConflict: sending conflict notification; localStorageLastModifiedHostTime=%s, "
        "remoteStorageLastModifiedHostTime=%s",
        local.c_str(), remote.c_str());
    auto body = Failure();
    body.set_failure_reason(pb::StorageSynchronizationFailureNotification::FAILURE_REASON_CONFLICT);
    auto* details = body.mutable_conflict_details();
    details->set_local_storage_last_modified_host_time(
        static_cast<std::uint32_t>(localTime.GetMicroseconds() / 1000000));
    details->set_remote_storage_last_modified_host_time(
        static_cast<std::uint32_t>(remoteTime.GetMicroseconds() / 1000000));
    Send(*session, pb::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, body,
         "Failed to serialize StorageSynchronizationFailureNotification with conflict details");
  }

  void OnSynchronizationQuotaExceeded(const QuotaExceededDetails& details) override {
    context_->ClearAuthorizingStorageClient();
    const auto session = session_.lock();
    const std::string text = details.ToString();
    if (!session) {
      logger_.Warning("OnSynchronizationQuotaExceeded: session does not exists anymore; details=%s", text.c_str());
      return;
    }
    logger_.Info("OnSynchronizationQuotaExceeded: sending quota exceeded details; details=%s", text.c_str());
    auto body = Failure();
    body.set_failure_reason(pb::StorageSynchronizationFailureNotification::FAILURE_REASON_QUOTA_EXCEEDED);
    auto* quota = body.mutable_quota_exceeded_details();
    quota->set_quota_bytes(details.quotaBytes);
    quota->set_quota_used_bytes(details.quotaUsedBytes);
    quota->set_required_bytes(details.requiredBytes);
    quota->set_required_uploads(details.requiredUploads);
    Send(*session, pb::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, body,
         "Failed to serialize StorageSynchronizationFailureNotification with quota exceeded details");
  }

private:
  static std::string Name(const CommunicationServiceContext& context) {
    const auto& identity = context.GetUserIdentityProvider();
    return "ZarnPbStartStorageSynchronizationHandler::SynchronizeStorageListener(" + context.GetClientID() + ":" +
           (identity ? identity->GetUserIdentity().ToString() : std::string()) + ")";
  }

  pb::StorageSynchronizationFailureNotification Failure() const {
    pb::StorageSynchronizationFailureNotification body;
    body.set_client_id(context_->GetClientID());
    return body;
  }

  void Send(ZarnPbSession& session, std::uint32_t type, const google::protobuf::MessageLite& body,
            const char* serializationError) {
    auto message = std::make_shared<zarn::ZarnPbMessage>();
    message->SetSort(pb::MESSAGE_SORT);
    message->SetType(type);
    if (!body.IsInitialized() || !body.SerializeToString(&message->GetContent())) {
      logger_.Error("%s", serializationError);
      return;
    }
    session.GetConnection()->SendAdHocMessage(std::move(message));
  }

  zarn::ContextLogger logger_;
  std::shared_ptr<CommunicationServiceContext> context_;
  std::weak_ptr<ZarnPbSession> session_;
};

ZarnPbStartStorageSynchronizationHandler::ZarnPbStartStorageSynchronizationHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbStartStorageSynchronizationHandler", std::move(loggerRoot), session,
                                  pb::START_STORAGE_SYNCHRONIZATION_REQUEST) {}

void ZarnPbStartStorageSynchronizationHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto answer = [&](Code code) {
    SendRequestHandlerAnswer(*session_, *message, pb::START_STORAGE_SYNCHRONIZATION_RESPONSE, code);
  };
  pb::StartStorageSynchronizationRequest request;
  if (!ParseRequestContent(*message, request, logger_)) return answer(Code::BAD_REQUEST);
  const SynchronizationOptions options = OptionsOf(request);
  const std::uint64_t installationId = request.installation_id();
  if (installationId == 0 && options.useDatabaseEnabled) {
    logger_.Warning(
        "Received an invalid installation_id parameter value; aborting: syncOptions=%s, installationID=%llu",
        options.ToString().c_str(), static_cast<unsigned long long>(installationId));
    return answer(Code::BAD_REQUEST);
  }
  const auto& manager = session_->GetContext()->GetSynchronizationContextManager();
  if (manager->GetContext(request.client_id())) {
    logger_.Warning("Synchronization already in progress: clientID=%s", request.client_id().c_str());
    return answer(Code::CONFLICT);
  }
  auto context = manager->CreateContext(request.client_id(), request.client_secret());
  if (!context) return answer(Code::INTERNAL_ERROR);

  // Every location is checked before the first folder is made.
  std::vector<StorageMetadata> storages;
  std::set<std::string> names;
  for (int index = 0; index < request.locations_size(); ++index) {
    const auto& location = request.locations(index);
    if (!IsStorageLocationName(location.name())) {
      logger_.Warning("Failed to parse storage location name: storageLocationName=%s, index=%d; aborting",
                      location.name().c_str(), index);
      return answer(Code::BAD_REQUEST);
    }
    if (!names.insert(location.name()).second) {
      logger_.Warning("Duplicated storage location name: storageLocationName=%s, index=%d; aborting",
                      location.name().c_str(), index);
      return answer(Code::BAD_REQUEST);
    }
    zarn::Path folder;
    if (location.name() == kDefaultStorageName && location.path().empty()) {
      try {
        folder = db::LocalStorageManager::PrepareCloudStorageFilesFolder(
                     context->GetUserIdentityProvider()->GetUserIdentity(), context->GetClientID())
                     .ToAbsolutePath(zarn::Path::CurrentDirectory());
      } catch (const zarn::IError& error) {
        logger_.Error(error, "Cannot prepare cloud storage files folder");
        return answer(Code::INTERNAL_ERROR);
      }
    } else if (!IsStorageFolderText(location.path(), folder)) {
      logger_.Warning("Storage location cannot be relative path: storageLocationPath=%s, index=%d; aborting",
                      location.path().c_str(), index);
      return answer(Code::BAD_REQUEST);
    }
    storages.emplace_back(location.name(), folder);
  }
  for (const auto& storage : storages) {
    if (!zarn::Filesystem::CreateDirectory(storage.location, true)) {
      logger_.Warning(
          "Storage location directory does not exists and CreateDirectory failed: storageLocationPath=%s; "
          "aborting",
          storage.location.ToString().c_str());
      return answer(Code::BAD_REQUEST);
    }
  }
  logger_.Info(
      "Received a synchronize storage request: clientID=%s, locationCount=%d, locations=[%s], syncOptions=%s, "
      "installationID=%llu",
      context->GetClientID().c_str(), static_cast<int>(storages.size()), JoinStorages(storages).c_str(),
      options.ToString().c_str(), static_cast<unsigned long long>(installationId));
  auto authorizing = AuthorizingStorageClient::Create(logger_.GetLoggerRoot(), context, session_->GetLifeMark());
  context->SetAuthorizingStorageClient(authorizing);
  auto listener = std::make_shared<SynchronizeStorageListener>(logger_.GetLoggerRoot(), context, session_->GetPtr());
  answer(authorizing->Synchronize(context, storages, installationId, options, std::move(listener)) ? Code::OK
                                                                                                   : Code::FORBIDDEN);
}

ZarnPbAbortStorageSynchronizationHandler::ZarnPbAbortStorageSynchronizationHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbAbortStorageSynchronizationHandler", std::move(loggerRoot), session,
                                  pb::ABORT_STORAGE_SYNCHRONIZATION_REQUEST) {}

void ZarnPbAbortStorageSynchronizationHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto answer = [&](Code code) {
    SendRequestHandlerAnswer(*session_, *message, pb::ABORT_STORAGE_SYNCHRONIZATION_RESPONSE, code);
  };
  pb::AbortStorageSynchronizationRequest request;
  if (!ParseRequestContent(*message, request, logger_)) return answer(Code::BAD_REQUEST);
  const auto context = session_->GetContext()->GetSynchronizationContextManager()->GetContext(request.client_id());
  if (!context) {
    logger_.Warning("Received a abort synchronize storage request for not existing context: receivedClientID=%s",
                    request.client_id().c_str());
    return answer(Code::NOT_FOUND);
  }
  const auto authorizing = context->GetAuthorizingStorageClient();
  if (authorizing && authorizing->AbortSynchronization(context)) {
    logger_.Info("Received an abort synchronize storage request: sending OK response; receivedClientID=%s",
                 context->GetClientID().c_str());
    return answer(Code::OK);
  }
  logger_.Warning(
      "Received a abort synchronize storage request but no synchronization is in progress: "
      "receivedClientID=%s",
      request.client_id().c_str());
  answer(Code::NOT_FOUND);
}

class ZarnPbShareFileHandler::ShareFileListener : public common::IShareFileListener {
public:
  ShareFileListener(std::weak_ptr<ZarnPbSession> session, std::shared_ptr<zarn::ZarnPbResponseMessage> answer)
      : session_(std::move(session)), answer_(std::move(answer)) {}

  void OnShareFileSuccess(const std::string&, const common::SharedFileID& sharedFileId) override {
    const auto session = session_.lock();
    if (!session) return;
    pb::ShareFileResponse response;
    response.set_shared_file_id(sharedFileId.GetValue());
    answer_->SetCode(Code::OK);
    session->SendResponse(answer_, &response);
  }

  void OnShareFileFailure(const std::string&, zarn::FailureReason) override {
    const auto session = session_.lock();
    if (!session) return;
    answer_->SetCode(Code::INTERNAL_ERROR);
    session->SendResponse(answer_, nullptr);
  }

private:
  std::weak_ptr<ZarnPbSession> session_;
  std::shared_ptr<zarn::ZarnPbResponseMessage> answer_;
};

ZarnPbShareFileHandler::ZarnPbShareFileHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbShareFileHandler", std::move(loggerRoot), session, pb::SHARE_FILE_REQUEST) {}

void ZarnPbShareFileHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto answer = [&](Code code) { SendRequestHandlerAnswer(*session_, *message, pb::SHARE_FILE_RESPONSE, code); };
  pb::ShareFileRequest request;
  if (!ParseRequestContent(*message, request, logger_)) return answer(Code::BAD_REQUEST);
  const auto& context = session_->GetContext();
  const std::string& clientId = context->GetClientID();
  zarn::Path folder;
  try {
    folder = db::LocalStorageManager::PrepareCloudStorageFilesFolder(
        context->GetUserIdentityProvider()->GetUserIdentity(), clientId);
  } catch (const zarn::IError& error) {
    logger_.Error(error, "Cannot prepare cloud storage files folder");
    return answer(Code::INTERNAL_ERROR);
  }
  logger_.Debug("Received ShareFileRequestMessage: filename=%s, storageLocation=%s, clientID=%s",
                request.file_name().c_str(), folder.ToString().c_str(), clientId.c_str());
  // The name, as the specifier spells it, must stay inside the shared files folder.
  const common::FileSpecifier file(kDefaultStorageName, request.file_name());
  zarn::Path inside;
  if (!CloudStorageLocalFileSystemClient(logger_.GetLoggerRoot(), StorageMetadata(kDefaultStorageName, folder))
           .ResolvePath(file.GetFilePath(), inside)) {
    return answer(Code::BAD_REQUEST);
  }
  const auto& storage = context->GetStorageClient();
  if (!storage) return answer(Code::INTERNAL_ERROR);
  storage->ShareFile(
      context, folder, file,
      std::make_shared<ShareFileListener>(session_->GetPtr(), RequestHandlerAnswer(*message, pb::SHARE_FILE_RESPONSE)));
}

}  // namespace tavrel::communication_service
