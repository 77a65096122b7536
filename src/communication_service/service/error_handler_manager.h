#pragma once
// Crash handling that follows the configuration: `ErrorHandlerManager` switches the crash
// reporter on or off after every reconfiguration and, when the configuration asks for the
// crash-handling self-test, ends the process abnormally one second later. `CrashReporter` is
// the process-wide reporter; on this platform it records nothing.
//
//   auto errorHandling = tavrel::error_handling::ErrorHandlerManager::Create(registry);
//   ... main loop ...
//   errorHandling->Unregister();
//
// Main thread.

#include <memory>
#include <string>

#include "communication_service/service/stop_serving_exception.h"

namespace zarn {
class GenericListenerRegistry;
}

namespace tavrel::error_handling {

class CrashReporter {
public:
  static CrashReporter instance;

  bool Install(const std::string& dumpFolder, const std::string& productName, const std::string& version,
               const std::string& reporterExecutable);
  void Uninstall();
};

// Writes nothing on this platform.
void WriteMinidumpAndTriggerCrashHandling();

class ErrorHandlerManager : public common::IConfigurationChangedInternalListener,
                            public std::enable_shared_from_this<ErrorHandlerManager> {
public:
  // Registered for configuration changes; the current configuration is applied at once.
  static std::shared_ptr<ErrorHandlerManager> Create(std::shared_ptr<zarn::GenericListenerRegistry> registry);
  ~ErrorHandlerManager() override;

  void OnConfigurationChanged() override;
  void EnableCrashReporter(bool enable);
  // Uninstalls the reporter and leaves the registry.
  void Unregister();

private:
  explicit ErrorHandlerManager(std::shared_ptr<zarn::GenericListenerRegistry> registry);

  std::weak_ptr<zarn::GenericListenerRegistry> registry_;
};

}  // namespace tavrel::error_handling
