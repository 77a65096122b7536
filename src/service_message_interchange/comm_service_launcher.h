#pragma once
// Starting the communication service: as a service through the controller that the client's
// creator supplies, or, on the last reconnect attempt, as a plain process from the executable
// "TavrelCommunication" in the global redistributables folder.
//
//   CommServiceLauncher launcher(std::make_unique<service_library::LaunchAgentController>(plist, controlFile));
//   if (!launcher.isRunning()) launcher.startAsService();

#include <memory>

#include "operating_system/elevateable_process_launcher.h"
#include "service_library/service_controller.h"

namespace tavrel::service_message_interchange {

namespace internals {

class ServiceLauncher {
public:
  explicit ServiceLauncher(std::unique_ptr<service_library::ServiceController> controller);
  virtual ~ServiceLauncher();
  virtual bool startAsService() = 0;
  virtual bool startAsProcess() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() = 0;

protected:
  service_library::ServiceController& controller() { return *controller_; }

private:
  std::unique_ptr<service_library::ServiceController> controller_;
};

}  // namespace internals

class CommServiceLauncher : public internals::ServiceLauncher {
public:
  using ServiceLauncher::ServiceLauncher;

  bool startAsService() override;
  // False (after an error line) when the executable is missing; launch failures throw.
  bool startAsProcess() override;
  void stop() override;
  bool isRunning() override;
};

// The process launcher whose elevator is a new privileged-service interface each time.
class ServiceProcessLauncher : public operating_system::ElevateableProcessLauncher {
public:
  ServiceProcessLauncher();
};

}  // namespace tavrel::service_message_interchange
