#include "communication_service/service/error_handler_manager.h"

#include <cstdlib>

#include "communication_service/service/application.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace tavrel::error_handling {

using communication_service::Application;

CrashReporter CrashReporter::instance;

bool CrashReporter::Install(const std::string&, const std::string&, const std::string&, const std::string&) {
  return true;
}

void CrashReporter::Uninstall() {}

void WriteMinidumpAndTriggerCrashHandling() {}

std::shared_ptr<ErrorHandlerManager> ErrorHandlerManager::Create(
    std::shared_ptr<zarn::GenericListenerRegistry> registry) {
  std::shared_ptr<ErrorHandlerManager> manager(new ErrorHandlerManager(registry));
  registry->RegisterListener<common::IConfigurationChangedInternalListener>(manager);
  manager->OnConfigurationChanged();
  return manager;
}

ErrorHandlerManager::ErrorHandlerManager(std::shared_ptr<zarn::GenericListenerRegistry> registry)
    : registry_(std::move(registry)) {}

ErrorHandlerManager::~ErrorHandlerManager() = default;

void ErrorHandlerManager::Unregister() {
  EnableCrashReporter(false);
  if (auto registry = registry_.lock()) {
    registry->UnregisterListener<common::IConfigurationChangedInternalListener>(shared_from_this());
  }
}

void ErrorHandlerManager::OnConfigurationChanged() {
  const auto configuration = Application::GetInstance().GetConfiguration();
  EnableCrashReporter(configuration->IsCrashReporterEnabled());
  if (configuration->IsCrashReporterEnabled() && configuration->IsCrashReporterTestKillItselfEnabled()) {
    Application::GetInstance().GetScheduler()->Schedule(std::make_shared<zarn::UnsafeCallbackTask>(
        zarn::TimeInterval(1000ULL * 1000), false, false, [] { std::abort(); }));
  }
}

void ErrorHandlerManager::EnableCrashReporter(bool enable) {
  if (!enable) {
    CrashReporter::instance.Uninstall();
    return;
  }
  const auto configuration = Application::GetInstance().GetConfiguration();
  CrashReporter::instance.Install(configuration->GetCrashDumpPath(), "Tavrel Communication Service",
                                  Application::APP_VERSION, configuration->GetCrashReporterExecutablePath());
}

}  // namespace tavrel::error_handling
