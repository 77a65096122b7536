#pragma once
// The generic application of the peer library: logging, main loop pieces, the internal listener
// registry and the configuration. `Initialize` reads the two configuration files once;
// `Reconfigure` builds a new configuration from defaults, the default file, the application's
// additional configuration and the main file, and makes it current under the configuration lock.
//
//   class MyApplication : public ApplicationBase<MyApplication, MyConfiguration> {
//   public:
//     static constexpr const char* CONFIG_FILE_NAME = "TavrelPeer";
//     static constexpr const char* APP_NAME = "tavrel_peer";
//     static constexpr const char* APP_VERSION = "1.114.12.0";
//   };
//   if (!application.Initialize(clientId, clientSecret, folder)) { ... }   // "<folder>/TavrelPeer_default.json" ...
//   std::shared_ptr<const MyConfiguration> configuration = application.GetConfiguration();
//
// A failed rebuild changes nothing: the previous configuration stays current. Readers copy the
// shared configuration under the lock and use their copy.

#include <memory>
#include <mutex>
#include <string>

#include "peer/tavrel_common/configuration_base.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/logging_core.h"
#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "peer/zarn_utils/string.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::common_1_92_2 {

template <typename Application, typename Configuration>
class ApplicationBase {
public:
  // Without a logger root, a logging core of the application's name and version is made and
  // configured from each configuration. The scheduler reads `clock`, the system's when none.
  explicit ApplicationBase(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot = nullptr,
                           zarn_1_92_2::ITimeProvider* clock = nullptr)
      : random_(std::make_shared<zarn_1_92_2::Random>()),
        clock_(clock != nullptr ? clock : &zarn_1_92_2::TimeProvider::GetInstance()) {
    if (loggerRoot) {
      loggerRoot_ = std::move(loggerRoot);
    } else {
      loggingCore_ =
          std::make_shared<zarn_1_92_2::LoggingCore>(Application::APP_NAME, Application::APP_VERSION, random_);
      loggerRoot_ = std::make_shared<zarn_1_92_2::LoggerRoot>(loggingCore_, Application::APP_NAME);
    }
  }
  virtual ~ApplicationBase() = default;
  ApplicationBase(const ApplicationBase&) = delete;
  ApplicationBase& operator=(const ApplicationBase&) = delete;

  bool Initialize(const std::string& clientId, const std::string& clientSecret, const std::string& folder) {
    clientId_ = clientId;
    clientSecret_ = clientSecret;
    dataProcessorManager_ = std::make_unique<zarn_1_92_2::DataProcessorManager>();
    scheduler_ = std::make_unique<zarn_1_92_2::Scheduler>(dataProcessorManager_.get(), clock_);
    listenerRegistry_ = std::make_shared<zarn_1_92_2::GenericListenerRegistry>(loggerRoot_);
    internalRegistrar_ = std::make_unique<zarn_1_92_2::GenericListenerRegistrar>("InternalRegistrar", 89,
                                                                                 listenerRegistry_, loggerRoot_);
    logger_ = std::make_unique<zarn_1_92_2::ContextLogger>(
        zarn_1_92_2::String::Format("Application(%s)", Application::APP_NAME), loggerRoot_);
    const std::string mainName = Application::CONFIG_FILE_NAME;
    if (!defaultSource_.ReadFromFile(folder, PrepareDefaultConfigurationFilename(mainName), *logger_) ||
        !mainSource_.ReadFromFile(folder, mainName, *logger_)) {
      return false;
    }
    using Type = ConfigurationSource::ConfigurationType;
    if (defaultSource_.GetDetectedConfigurationType() == Type::INI &&
        mainSource_.GetDetectedConfigurationType() == Type::JSON) {
      defaultSource_.ClearDetectedConfigurationType();
    } else if (defaultSource_.GetDetectedConfigurationType() == Type::JSON &&
               mainSource_.GetDetectedConfigurationType() == Type::INI) {
      mainSource_.ClearDetectedConfigurationType();
    }
    if (!PerformAdditionalInitialization()) return false;
    return Reconfigure();
  }

  bool Reconfigure() {
    auto configuration = std::make_shared<Configuration>(loggerRoot_, Application::APP_VERSION, clientId_,
                                                         clientSecret_, environment_, region_);
    if (!Apply(defaultSource_, *configuration)) return false;
    if (!PerformAdditionalConfiguration(configuration)) logger_->Warning("Remote configuration wasn't fully applied");
    if (!Apply(mainSource_, *configuration)) return false;
    std::lock_guard lock(configurationLock_);
    configuration->PrepareLoggerOutputs(configuration_.get());
    if (loggingCore_) loggingCore_->ConfigureOutputs(configuration->GetLoggerOutputs());
    configuration_ = std::move(configuration);
    return true;
  }

  // The current configuration; null before the first successful build.
  std::shared_ptr<const Configuration> GetConfiguration() const {
    std::lock_guard lock(configurationLock_);
    return configuration_;
  }
  // The environment and region of the next rebuild.
  void SetEnvironmentTypeAndRegion(EnvironmentType environment, RegionType region) {
    environment_ = environment;
    region_ = region;
  }

  const std::string& GetClientID() const { return clientId_; }
  const std::string& GetClientSecret() const { return clientSecret_; }
  EnvironmentType GetEnvironmentType() const { return environment_; }
  RegionType GetRegion() const { return region_; }
  const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& GetLoggerRoot() const { return loggerRoot_; }
  zarn_1_92_2::DataProcessorManager* GetDataProcessorManager() const { return dataProcessorManager_.get(); }
  zarn_1_92_2::Scheduler* GetScheduler() const { return scheduler_.get(); }
  const std::shared_ptr<zarn_1_92_2::GenericListenerRegistry>& GetListenerRegistry() const { return listenerRegistry_; }
  // Internal listeners register here by their type number (0 to 89).
  zarn_1_92_2::GenericListenerRegistrar* GetInternalListenerRegistrar() const { return internalRegistrar_.get(); }
  const std::shared_ptr<zarn_1_92_2::Random>& GetRandom() const { return random_; }

protected:
  virtual bool PerformAdditionalConfiguration(const std::shared_ptr<Configuration>&) { return true; }
  virtual bool PerformAdditionalInitialization() { return true; }
  virtual std::string PrepareDefaultConfigurationFilename(const std::string& name) { return name + "_default"; }

  zarn_1_92_2::ContextLogger& GetLogger() const { return *logger_; }

private:
  static bool Apply(ConfigurationSource& source, Configuration& configuration) {
    switch (source.GetDetectedConfigurationType()) {
      case ConfigurationSource::JSON:
        return configuration.ReadFromJson(source.GetJsonConfiguration(), false);
      case ConfigurationSource::INI:
        return configuration.ReadFromConfig(*source.GetIniConfiguration());
      default:
        return true;
    }
  }

  std::string clientId_;
  std::string clientSecret_;
  EnvironmentType environment_ = EnvironmentType::PRODUCTION;
  RegionType region_ = RegionType::WORLDWIDE;
  std::shared_ptr<zarn_1_92_2::Random> random_;
  std::shared_ptr<zarn_1_92_2::LoggingCore> loggingCore_;
  std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot_;
  std::unique_ptr<zarn_1_92_2::DataProcessorManager> dataProcessorManager_;
  zarn_1_92_2::ITimeProvider* clock_;
  std::unique_ptr<zarn_1_92_2::Scheduler> scheduler_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> listenerRegistry_;
  std::unique_ptr<zarn_1_92_2::GenericListenerRegistrar> internalRegistrar_;
  std::unique_ptr<zarn_1_92_2::ContextLogger> logger_;
  ConfigurationSource defaultSource_;
  ConfigurationSource mainSource_;
  mutable std::mutex configurationLock_;
  std::shared_ptr<Configuration> configuration_;
};

}  // namespace tavrel::common_1_92_2
