#pragma once
// Keeps the service's remote configuration: applies a fresh cached document at start, fetches
// the document from the remote-configuration service at once and then again P ± 5 % after
// every answer (P: the minimum refresh period, 30 min by default), stores each received
// document in the cache file and makes the application rebuild its configuration.
//
//   auto remote = RemoteConfigurationManager::Create(loggerRoot);
//   remote->ReloadConfigurationFromCache();
//   remote->SendRequest();
//   ... main loop; released after it ends (later answers and tasks then do nothing) ...
//
// Main thread.

#include <memory>
#include <optional>

#include "communication_service/tavrel_common/remote_configuration.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class Random;
}

namespace tavrel::communication_service {

class RemoteConfigurationManager : public std::enable_shared_from_this<RemoteConfigurationManager> {
public:
  class RemoteConfigurationListener;

  // The cache and the HTTP client keep the configuration's values of this moment.
  static std::shared_ptr<RemoteConfigurationManager> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);
  // For tests: any cache and client.
  static std::shared_ptr<RemoteConfigurationManager> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                            std::shared_ptr<common::IRemoteConfigurationCache> cache,
                                                            std::shared_ptr<common::IRemoteConfigurationClient> client);
  ~RemoteConfigurationManager();

  void ReloadConfigurationFromCache();
  void SendRequest();

  // P × (0.95 + 0.1 × U), U uniform in [0, 1) from one 64-bit draw, in whole microseconds.
  static zarn::TimeInterval NextRequestDelay(const zarn::TimeInterval& period, zarn::Random& random);

private:
  RemoteConfigurationManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<common::IRemoteConfigurationCache> cache,
                             std::shared_ptr<common::IRemoteConfigurationClient> client);
  void ApplyDocument(const zarn::JsonObject& document);
  void ScheduleSendRequest();

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::shared_ptr<common::IRemoteConfigurationCache> cache_;
  std::shared_ptr<common::IRemoteConfigurationClient> client_;
};

}  // namespace tavrel::communication_service
