#pragma once
// `AuthorizingStorageClient`: one game's cloud-save synchronisation request. It signs in with
// the game's credentials first (the refresh token the desktop client stored for the console
// user), then hands the synchronisation to the context's storage client and relays that client's
// reports to the caller. A sign-in that cannot reach the backend still hands over (the storage
// client then works offline); a refused sign-in reports reason 2. Holds the requesting session's
// life mark until it is gone.
//
//   auto authorizing = AuthorizingStorageClient::Create(loggerRoot, gameContext, session->GetLifeMark());
//   gameContext->SetAuthorizingStorageClient(authorizing);
//   authorizing->Synchronize(gameContext, storages, installationId, options, listener);
//
// Every synchronisation that `Synchronize` accepted ends with exactly one final report (finished,
// error, conflict or quota exceeded). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "communication_service/service/storage_client.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/lifetime_extender.h"

namespace zarn {
class LifeMark;
class RequestController;
class Scheduler;
}  // namespace zarn

namespace tavrel::communication_service {

class AuthorizingStorageClient : public IStorageClient, public std::enable_shared_from_this<AuthorizingStorageClient> {
public:
  class AuthListener;
  class SynchronizeStorageListener;

  static std::shared_ptr<AuthorizingStorageClient> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                          std::shared_ptr<CommunicationServiceContext> context,
                                                          std::shared_ptr<zarn::LifeMark> lifeMark);
  ~AuthorizingStorageClient() override;

  // False while a sign-in is held, or without the console user's refresh token.
  bool Synchronize(const std::shared_ptr<CommunicationServiceContext>& context,
                   const std::vector<StorageMetadata>& storages, std::uint64_t installationId,
                   const SynchronizationOptions& options,
                   std::shared_ptr<IStorageClientSynchronizeListener> listener) override;
  // During the sign-in: cancels it and reports reason 10 at once; afterwards: the storage client's abort.
  bool AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>& context) override;
  // Throws zarn::RuntimeError "Not implemented": shares go to the storage client directly.
  void ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const zarn::Path& folder,
                 const common::FileSpecifier& file, std::shared_ptr<common::IShareFileListener> listener) override;

private:
  AuthorizingStorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                           std::shared_ptr<CommunicationServiceContext> context,
                           std::shared_ptr<zarn::LifeMark> lifeMark);
  // True, after its line, when the held sign-in was cancelled by an abort.
  bool SignInAborted(const char* line) const;
  void HandOver();
  void ReportFailure(zarn::FailureReason reason);

  zarn::ContextLogger logger_;
  std::shared_ptr<CommunicationServiceContext> context_;
  std::shared_ptr<zarn::LifeMark> lifeMark_;
  zarn::Scheduler* scheduler_;
  zarn::LifetimeExtender<AuthorizingStorageClient> lifetimeExtender_;
  std::shared_ptr<zarn::RequestController> signInRequest_;
  std::vector<StorageMetadata> storages_;
  std::uint64_t installationId_ = 0;
  SynchronizationOptions options_;
  std::shared_ptr<IStorageClientSynchronizeListener> listener_;
};

}  // namespace tavrel::communication_service
