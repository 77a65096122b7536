#pragma once
// The cloud-save side that the service context holds: `StorageClient`, one per process and
// shared by every context, shares files of a game's cloud storage; the
// `SynchronizationContextManager` makes a context for a game's credentials for each
// synchronisation and remembers it weakly by client id.
//
//   context->GetStorageClient()->ShareFile(gameContext, FileSpecifier("saves", "slot1.bin"), listener);
//   auto syncContext = context->GetSynchronizationContextManager()->CreateContext(clientId, clientSecret);
//
// Main thread.

#include <map>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/shared_files_http_client.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class IDataProcessorManager;
class Scheduler;
}  // namespace zarn

namespace tavrel::common {
class IUserIdentityProvider;
}

namespace tavrel::communication_service {

class CommunicationServiceContext;

class IStorageClient {
public:
  virtual ~IStorageClient() = default;
  // Shares a stored file of the context's game for the signed-in user; the outcome goes to
  // `listener` (may be empty) and to the listeners registered for sharing.
  virtual void ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const common::FileSpecifier& file,
                         std::shared_ptr<common::ISharedFilesShareFileListener> listener) = 0;
};

class StorageClient : public IStorageClient {
public:
  class ShareFileOperation;

  StorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager* dataProcessorManager,
                zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                std::shared_ptr<common::IUserIdentityProvider> identityProvider);

  void ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const common::FileSpecifier& file,
                 std::shared_ptr<common::ISharedFilesShareFileListener> listener) override;

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<common::IUserIdentityProvider> identityProvider_;
};

class SynchronizationContextManager {
public:
  // Holds the creating context weakly: that context owns this manager.
  explicit SynchronizationContextManager(const std::shared_ptr<CommunicationServiceContext>& context);

  // A clone of the creating context for the game's credentials; empty once that context is gone.
  std::shared_ptr<CommunicationServiceContext> CreateContext(const std::string& clientId,
                                                             const std::string& clientSecret);
  // The live context made last for the client id, or empty.
  std::shared_ptr<CommunicationServiceContext> FindContext(const std::string& clientId) const;

private:
  std::weak_ptr<CommunicationServiceContext> context_;
  std::map<std::string, std::weak_ptr<CommunicationServiceContext>> contexts_;
};

}  // namespace tavrel::communication_service
