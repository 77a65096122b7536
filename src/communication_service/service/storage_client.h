#pragma once
// The cloud-save side that the service context holds. `StorageClient`, one per process and
// shared by every context, runs the synchronisations of games' save folders and the shares of
// single files strictly one after another, first in, first out, one step per main-loop pass; the
// `SynchronizationContextManager` makes a context for a game's credentials for each
// synchronisation and remembers it weakly by client id.
//
//   storage->Synchronize(gameContext, {StorageMetadata("saves", folder)}, installationId, options, listener);
//   storage->AbortSynchronization(gameContext);     // the listener then hears reason 10
//   storage->ShareFile(gameContext, sharedFolder, FileSpecifier("__default", "shot.png"), shareListener);
//   auto syncContext = context->GetSynchronizationContextManager()->CreateContext(clientId, clientSecret);
//
// Main thread.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "communication_service/service/storage/storage_client_synchronize_listener.h"
#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/service/storage_metadata.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/shared_files_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processing_operation.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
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
  // False when a synchronisation of the context's game is listed already.
  virtual bool Synchronize(const std::shared_ptr<CommunicationServiceContext>& context,
                           const std::vector<StorageMetadata>& storages, std::uint64_t installationId,
                           const SynchronizationOptions& options,
                           std::shared_ptr<IStorageClientSynchronizeListener> listener) = 0;
  // False when no synchronisation of the context's game is listed.
  virtual bool AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>& context) = 0;
  // Uploads the file of `folder` and shares it; the outcome goes to `listener` (may be empty)
  // and to the listeners registered for shares.
  virtual void ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const zarn::Path& folder,
                         const common::FileSpecifier& file, std::shared_ptr<common::IShareFileListener> listener) = 0;
};

class StorageClient : public IStorageClient, public zarn::SelfRegisteringDataProcessor {
public:
  class StorageOperation;
  class SynchronizationOperation;
  class ShareFileOperation;

  StorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager* dataProcessorManager,
                zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                std::shared_ptr<common::IUserIdentityProvider> identityProvider);
  // Every listed operation that has not reported yet is aborted and reports reason 10.
  ~StorageClient() override;

  bool Synchronize(const std::shared_ptr<CommunicationServiceContext>& context,
                   const std::vector<StorageMetadata>& storages, std::uint64_t installationId,
                   const SynchronizationOptions& options,
                   std::shared_ptr<IStorageClientSynchronizeListener> listener) override;
  bool AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>& context) override;
  void ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const zarn::Path& folder,
                 const common::FileSpecifier& file, std::shared_ptr<common::IShareFileListener> listener) override;
  // One step of the operation at the head of the list, or its removal once it has finished.
  void ProcessData() override;

private:
  std::shared_ptr<StorageOperation> FindSynchronizationOperation(const std::string& clientId) const;

  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<common::IUserIdentityProvider> identityProvider_;
  // With the game's client id; empty for file shares.
  std::list<std::pair<std::shared_ptr<StorageOperation>, std::string>> operations_;
};

class SynchronizationContextManager {
public:
  // Holds the creating context weakly: that context owns this manager.
  explicit SynchronizationContextManager(const std::shared_ptr<CommunicationServiceContext>& context);

  // A clone of the creating context for the game's credentials; empty once that context is gone.
  std::shared_ptr<CommunicationServiceContext> CreateContext(const std::string& clientId,
                                                             const std::string& clientSecret);
  // The live context made last for the client id, or empty.
  std::shared_ptr<CommunicationServiceContext> GetContext(const std::string& clientId) const;

private:
  std::weak_ptr<CommunicationServiceContext> context_;
  zarn::ContextLogger logger_;
  std::map<std::string, std::weak_ptr<CommunicationServiceContext>> contexts_;
};

}  // namespace tavrel::communication_service
