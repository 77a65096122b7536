#pragma once
// Sharing a game's file through the local communication service: one request of sort 1
// (type 47), never resent, answered within 60 s with the id under which the file is shared.
// The outcome goes to the listener given with the call, then to every listener registered
// under type 75.
//
//   auto storage = std::make_shared<tavrel::peer::StorageClient>(loggerRoot, session, registry);
//   storage->ShareFile("save1.dat", listener);   // later OnShareFileSuccess or OnShareFileFailure(0)

#include <memory>
#include <string>

#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::common {
class BaseZarnPbSession;
}

namespace tavrel::common_1_92_2 {

class IShareFileListener : public zarn_1_92_2::TypeAwareListener<75> {
public:
  virtual void OnShareFileSuccess(const std::string& fileName, const SharedFileID& sharedFileID) = 0;
  virtual void OnShareFileFailure(const std::string& fileName, zarn_1_92_2::FailureReason reason) = 0;
};

class IStorageClient {
public:
  virtual ~IStorageClient() = default;
  virtual void ShareFile(const std::string& fileName, std::shared_ptr<IShareFileListener> listener) = 0;
};

}  // namespace tavrel::common_1_92_2

namespace tavrel::peer {

class StorageClient : public common_1_92_2::IStorageClient, public std::enable_shared_from_this<StorageClient> {
public:
  StorageClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                std::shared_ptr<tavrel::common::BaseZarnPbSession> session,
                std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry);

  // Exactly one outcome follows, with the same file name; a code outside 200-299, content
  // without the id, a time-out or a lost link are failure 0.
  void ShareFile(const std::string& fileName, std::shared_ptr<common_1_92_2::IShareFileListener> listener) override;

  class ShareFileListener;

private:
  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<tavrel::common::BaseZarnPbSession> session_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry_;
};

}  // namespace tavrel::peer
