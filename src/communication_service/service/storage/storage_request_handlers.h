#pragma once
// The cloud-save requests every local session may send (sort 1): start the synchronisation of a
// game's save folders (51, answered 52 at once, then progress 53 and one success 54 or failure
// 55 notification), abort it (56, answered 57) and share one file of the game's shared files
// folder (47, answered 48 with the shared file's id once the file is uploaded and shared).
//
//   registry.RegisterMessageHandler(std::make_shared<ZarnPbStartStorageSynchronizationHandler>(loggerRoot, session));
//
// Folders and file names from a request are checked before anything is made or read: a folder
// must be absolute UTF-8 without "." or ".." elements, and all of a request's folders pass
// before the first is created; nothing standing at a folder path is ever removed. A shared file
// must name a file inside the shared files folder.

#include <map>
#include <memory>

#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/service/zarn_pb_request_handlers.h"
#include "protocols/communication_service.pb.h"

namespace tavrel::communication_service {

extern const std::map<protocols::communication_service::SynchronizationPolicy, SynchronizationOptions::PolicyType>
    synchronizationPolicyConversionMap;
// Reasons without an entry become FAILURE_REASON_UNDEFINED.
extern const std::map<zarn::FailureReason,
                      protocols::communication_service::StorageSynchronizationFailureNotification_FailureReason>
    failureReasonConversionMap;

class ZarnPbStartStorageSynchronizationHandler : public ZarnPbSessionMessageHandler {
public:
  class SynchronizeStorageListener;

  ZarnPbStartStorageSynchronizationHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbAbortStorageSynchronizationHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbAbortStorageSynchronizationHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbShareFileHandler : public ZarnPbSessionMessageHandler {
public:
  class ShareFileListener;

  ZarnPbShareFileHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

}  // namespace tavrel::communication_service
