#pragma once
// `PrivilegedServiceController`: the service controller of the privileged daemon. The daemon is
// started on demand by the system when the link is used; installing it installs or upgrades it
// from the client's bundle; it runs when a process runs its tool; it is installed when its
// launch-daemon descriptor names an existing program.
//
//   PrivilegedServiceController controller("", "");   // the default name and description
//   if (!controller.isInstalled()) controller.install("");

#include <memory>
#include <optional>
#include <string>

#include "process_launching/process_info.h"
#include "service_library/service_controller.h"

namespace tavrel::service_message_interchange {

namespace internals {

class PrivilegedServiceControllerImpl {
public:
  PrivilegedServiceControllerImpl(std::string serviceName, std::string description);
  virtual ~PrivilegedServiceControllerImpl() = default;
  virtual bool startAsync() = 0;
  virtual void stopAsync() = 0;
  virtual bool isRunning() = 0;
  virtual bool install(const std::string& path) = 0;
  virtual bool isInstalled() const = 0;
  virtual bool deleteService() = 0;

  const std::string& serviceName() const { return serviceName_; }
  const std::string& description() const { return description_; }

private:
  std::string serviceName_;
  std::string description_;
};

// The daemon in the system's launch domain.
class PrivilegedServiceControllerServiceImpl : public PrivilegedServiceControllerImpl {
public:
  using PrivilegedServiceControllerImpl::PrivilegedServiceControllerImpl;
  bool startAsync() override;
  void stopAsync() override;
  // True when any process of the system runs the daemon's tool.
  bool isRunning() override;
  bool install(const std::string& path) override;
  bool isInstalled() const override;
  // Removes nothing on this platform: false.
  bool deleteService() override;
};

// The daemon as a user process, which this platform does not allow: every operation throws.
class PrivilegedServiceControllerUserProcessImpl : public PrivilegedServiceControllerImpl {
public:
  using PrivilegedServiceControllerImpl::PrivilegedServiceControllerImpl;
  ~PrivilegedServiceControllerUserProcessImpl() override;
  bool startAsync() override;
  void stopAsync() override;
  bool isRunning() override;
  bool install(const std::string& path) override;
  bool isInstalled() const override;
  bool deleteService() override;

private:
  std::optional<process_launching::Pid> processId_;
};

}  // namespace internals

class PrivilegedServiceController : public service_library::ServiceController {
public:
  // Empty texts take the daemon's name and "ZARN Tavrel component for handling privileged tasks.".
  PrivilegedServiceController(std::string serviceName, std::string description);
  ~PrivilegedServiceController() override;

  bool startAsync() override;
  void stopAsync() override;
  bool isRunning() override;
  bool install(const std::string& path) override;
  bool isInstalled() const override;
  // Stops a running daemon first (up to 20 s); false when it does not stop.
  bool deleteService() override;
  std::string serviceName() const override;
  std::string description() const;

private:
  std::unique_ptr<internals::PrivilegedServiceControllerImpl> impl_;
};

}  // namespace tavrel::service_message_interchange
