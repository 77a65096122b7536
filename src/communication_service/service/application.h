#pragma once
// The process-wide root of the communication service: logging core and logger root, the
// data-processor manager that the main loop polls, the scheduler, the listener registry, the
// current configuration under its lock, the optional remote configuration document and the
// client context. `TavrelCommunicationService` is the service object whose main loop runs in a
// service container.
//
//   Application& application = Application::GetMutableInstance();
//   application.SetEnvironment(EnvironmentType::TEST, RegionType::WORLDWIDE);
//   if (!application.Initialize(clientId, clientSecret, ".")) ...;   // reads the two files, once
//   std::shared_ptr<const Configuration> configuration = application.GetConfiguration();
//   ...
//   Application::Clean();
//
// Main thread; the configuration pointer alone is guarded (readers copy it under the lock).

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "communication_service/service/configuration.h"
#include "communication_service/tavrel_common/configuration_base.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "service_library/service_container.h"

namespace zarn {
class DataProcessorManager;
class GenericListenerRegistry;
class LoggingCore;
class Random;
class Scheduler;
class ZarnStringProvider;
namespace threading {
class IThreadFactory;
}
}  // namespace zarn

namespace tavrel::communication_service {

class CommunicationServiceContext;

class ApplicationBase {
public:
  static constexpr const char* APP_NAME = "tavrel_service";
  static constexpr const char* APP_VERSION = "2.0.16.137";
  static constexpr const char* CONFIG_FILE_NAME = "TavrelCommunicationService";

  virtual ~ApplicationBase();

  // Reads the "_default" and main configuration files of `configurationFolder` once and
  // installs the first configuration.
  bool Initialize(const std::string& clientId, const std::string& clientSecret, const std::string& configurationFolder);
  // Builds a configuration from the defaults, the "_default" file, the remote content and the
  // main file; keeps the installed one when a file's content fails.
  bool Reconfigure();
  virtual std::string PrepareDefaultConfigurationFilename(const std::string& name) const { return name + "_default"; }

  std::shared_ptr<const Configuration> GetConfiguration() const;
  void SetEnvironment(common::EnvironmentType environment, common::RegionType region);
  void SetRegion(common::RegionType region) { region_ = region; }

  const zarn::threading::IThreadFactory& GetThreadFactory() const { return *threadFactory_; }
  const std::shared_ptr<zarn::Random>& GetRandom() const { return random_; }
  const std::shared_ptr<zarn::LoggingCore>& GetLoggingCore() const { return loggingCore_; }
  const std::shared_ptr<zarn::ILoggerRoot>& GetLoggerRoot() const { return loggerRoot_; }
  const std::shared_ptr<zarn::DataProcessorManager>& GetDataProcessorManager() const { return dataProcessorManager_; }
  const std::shared_ptr<zarn::Scheduler>& GetScheduler() const { return scheduler_; }
  const std::shared_ptr<zarn::GenericListenerRegistry>& GetListenerRegistry() const { return listenerRegistry_; }

protected:
  ApplicationBase();
  // Applies what comes between the "_default" and the main file; false is only warned about.
  virtual bool PerformAdditionalConfiguration(Configuration& configuration);

  std::unique_ptr<zarn::ContextLogger> logger_;

private:
  bool ApplySource(common::ConfigurationSource& source, Configuration& configuration);

  std::unique_ptr<zarn::threading::IThreadFactory> threadFactory_;
  std::shared_ptr<zarn::Random> random_;
  std::shared_ptr<zarn::LoggingCore> loggingCore_;
  std::shared_ptr<zarn::ZarnStringProvider> stringProvider_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::string clientId_;
  std::string clientSecret_;
  common::ConfigurationSource defaultSource_;
  common::ConfigurationSource mainSource_;
  mutable std::mutex configurationMutex_;
  std::shared_ptr<const Configuration> configuration_;
  std::shared_ptr<zarn::DataProcessorManager> dataProcessorManager_;
  std::shared_ptr<zarn::Scheduler> scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry_;
  common::EnvironmentType environment_ = common::EnvironmentType::PRODUCTION;
  common::RegionType region_ = common::RegionType::WORLDWIDE;
};

class RemotelyConfigurableApplication : public ApplicationBase {
public:
  // The remote configuration document ({"version": text, "content": {...}}); applied at every
  // reconfiguration from now on.
  void SetRemoteConfiguration(zarn::JsonObject document) { remoteDocument_ = std::move(document); }
  const std::optional<zarn::JsonObject>& GetRemoteConfiguration() const { return remoteDocument_; }

protected:
  // The remote content, once, tolerantly; its dump on the raw channel masks secrets.
  bool PerformAdditionalConfiguration(Configuration& configuration) override;

private:
  std::optional<zarn::JsonObject> remoteDocument_;
};

class Application : public RemotelyConfigurableApplication {
public:
  static const Application& GetInstance();
  static Application& GetMutableInstance();
  static void Clean();

  ~Application() override;

  // The user-data access chosen by the configuration, the user it names and the client
  // context built on them.
  bool CreateClientContext();
  const std::shared_ptr<CommunicationServiceContext>& GetClientContext() const { return clientContext_; }

private:
  Application();

  std::shared_ptr<CommunicationServiceContext> clientContext_;
};

// The main loop: polls the application's data processors between sleeps until the container
// stops it.
class TavrelCommunicationService : public service_library::IServiceContainer::IService {
public:
  TavrelCommunicationService(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<CommunicationServiceContext> clientContext);
  ~TavrelCommunicationService() override;

  void runInContainer(service_library::IServiceContainer& container) override;

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<CommunicationServiceContext> clientContext_;
};

}  // namespace tavrel::communication_service
