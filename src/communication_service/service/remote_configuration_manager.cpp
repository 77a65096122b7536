#include "communication_service/service/remote_configuration_manager.h"

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::communication_service {

class RemoteConfigurationManager::RemoteConfigurationListener
    : public common::IRemoteConfigurationGetRemoteConfigurationListener {
public:
  RemoteConfigurationListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                              std::weak_ptr<RemoteConfigurationManager> manager)
      : logger_("RemoteConfigurationManager", std::move(loggerRoot)), manager_(std::move(manager)) {}

  void OnGetRemoteConfigurationSuccess(zarn::JsonObject document, std::optional<zarn::Time>) override {
    auto manager = manager_.lock();
    if (!manager) return;
    const auto configuration = Application::GetInstance().GetConfiguration();
    logger_.Debug("Remote configuration received; update cache");
    manager->cache_->Update(configuration->GetEnvironmentType(), configuration->GetRegion(), document);
    logger_.Trace("Reconfigure with received remote configuration");
    manager->ApplyDocument(document);
    manager->ScheduleSendRequest();
  }

  void OnGetRemoteConfigurationFailure(zarn::FailureReason reason) override {
    logger_.Warning("Failed to get remote configuration; reason=%u", static_cast<unsigned>(reason));
    if (auto manager = manager_.lock()) manager->ScheduleSendRequest();
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<RemoteConfigurationManager> manager_;
};

std::shared_ptr<RemoteConfigurationManager> RemoteConfigurationManager::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot) {
  const Application& application = Application::GetInstance();
  const auto configuration = application.GetConfiguration();
  const auto& context = application.GetClientContext();
  auto cache = common::RemoteConfigurationCacheFactory::Create(loggerRoot, *configuration);
  auto client = common::RemoteConfigurationHttpClient::Create(
      loggerRoot, configuration->GetApplicationInfo(), configuration->GetClientID(), context->GetRawHttpClient(),
      configuration->GetEndpointProvider()->GetRemoteConfigurationEndpoint());
  return Create(std::move(loggerRoot), std::move(cache), std::move(client));
}

std::shared_ptr<RemoteConfigurationManager> RemoteConfigurationManager::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<common::IRemoteConfigurationCache> cache,
    std::shared_ptr<common::IRemoteConfigurationClient> client) {
  return std::shared_ptr<RemoteConfigurationManager>(
      new RemoteConfigurationManager(std::move(loggerRoot), std::move(cache), std::move(client)));
}

RemoteConfigurationManager::RemoteConfigurationManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                       std::shared_ptr<common::IRemoteConfigurationCache> cache,
                                                       std::shared_ptr<common::IRemoteConfigurationClient> client)
    : loggerRoot_(loggerRoot),
      logger_("RemoteConfigurationManager", std::move(loggerRoot)),
      cache_(std::move(cache)),
      client_(std::move(client)) {}

RemoteConfigurationManager::~RemoteConfigurationManager() = default;

void RemoteConfigurationManager::ReloadConfigurationFromCache() {
  const auto configuration = Application::GetInstance().GetConfiguration();
  zarn::JsonObject document;
  const auto storedAt = cache_->Get(configuration->GetEnvironmentType(), configuration->GetRegion(), document);
  const zarn::Time now = zarn::TimeProvider::GetInstance().GetTime();
  if (!storedAt || now < *storedAt ||
      now - *storedAt >= configuration->GetRemoteConfigurationCache().cacheExpirationPeriod) {
    return;
  }
  ApplyDocument(document);
}

void RemoteConfigurationManager::SendRequest() {
  const auto configuration = Application::GetInstance().GetConfiguration();
  client_->GetRemoteConfiguration(configuration->GetRegion(), configuration->GetEnvironmentType(),
                                  std::make_shared<RemoteConfigurationListener>(loggerRoot_, weak_from_this()));
}

void RemoteConfigurationManager::ApplyDocument(const zarn::JsonObject& document) {
  Application& application = Application::GetMutableInstance();
  application.SetRemoteConfiguration(document);
  application.Reconfigure();
}

zarn::TimeInterval RemoteConfigurationManager::NextRequestDelay(const zarn::TimeInterval& period,
                                                                zarn::Random& random) {
  const double uniform = static_cast<double>(random.GetEngine()()) / 18446744073709551616.0;
  return zarn::TimeInterval(
      static_cast<std::uint64_t>(static_cast<double>(period.GetMicroseconds()) * (0.95 + 0.1 * uniform)));
}

void RemoteConfigurationManager::ScheduleSendRequest() {
  const Application& application = Application::GetInstance();
  const auto period = application.GetConfiguration()->GetRemoteConfigurationCache().cacheMinimumRefreshPeriod;
  const auto delay = NextRequestDelay(period, *application.GetRandom());
  // Holds the manager weakly: a task left after the manager's release does nothing.
  application.GetScheduler()->Schedule(
      std::make_shared<zarn::UnsafeCallbackTask>(delay, false, false, [manager = weak_from_this()] {
        if (auto owner = manager.lock()) owner->SendRequest();
      }));
}

}  // namespace tavrel::communication_service
