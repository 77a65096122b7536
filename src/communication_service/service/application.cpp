#include "communication_service/service/application.h"

#include <json/json.h>
#include <strings.h>

#include <chrono>
#include <thread>

#include "communication_service/service/broker_proxy.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/error_handler_manager.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/service/logger_output.h"
#include "communication_service/service/remote_configuration_manager.h"
#include "communication_service/service/stop_serving_exception.h"
#include "communication_service/service/zarn_pb_session_manager.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "service_library/system_processes.h"

namespace tavrel::communication_service {

namespace {

Application* applicationInstance = nullptr;

bool isSecretMemberName(const std::string& name) {
  for (const char* word : {"secret", "password", "token", "login"}) {
    if (::strcasestr(name.c_str(), word) != nullptr) return true;
  }
  return false;
}

void maskSecretMembers(Json::Value& value) {
  if (value.isArray()) {
    for (auto& element : value) maskSecretMembers(element);
    return;
  }
  if (!value.isObject()) return;
  for (const auto& name : value.getMemberNames()) {
    Json::Value& member = value[name];
    if (isSecretMemberName(name) && member.isString()) {
      member = zarn::String::CoverSensitiveData(member.asString(), 0);
    } else {
      maskSecretMembers(member);
    }
  }
}

std::string maskedDump(const zarn::JsonObject& content) {
  Json::Value copy = content.GetRawValue();
  maskSecretMembers(copy);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, copy);
}

}  // namespace

ApplicationBase::ApplicationBase()
    : threadFactory_(std::make_unique<zarn::threading::DefaultThreadFactory>()),
      random_(std::make_shared<zarn::Random>()),
      loggingCore_(std::make_shared<zarn::LoggingCore>(*threadFactory_, APP_NAME, APP_VERSION, random_)),
      stringProvider_(std::make_shared<zarn::ZarnStringProvider>("undefined")),
      loggerRoot_(std::make_shared<zarn::LoggerRoot>(loggingCore_, stringProvider_)) {}

ApplicationBase::~ApplicationBase() {
  logger_.reset();
  listenerRegistry_.reset();
  scheduler_.reset();
  dataProcessorManager_.reset();
  configuration_.reset();
}

bool ApplicationBase::Initialize(const std::string& clientId, const std::string& clientSecret,
                                 const std::string& configurationFolder) {
  clientId_ = clientId;
  clientSecret_ = clientSecret;
  stringProvider_->Set(clientId);
  // Lines of the start-up reach the process log before any configuration names outputs.
  if (auto processLog = LoggerOutput::GetInstance()) loggingCore_->ConfigureOutputs({processLog});
  dataProcessorManager_ = std::make_shared<zarn::DataProcessorManager>();
  scheduler_ = std::make_shared<zarn::Scheduler>(dataProcessorManager_.get(), &zarn::TimeProvider::GetInstance());
  listenerRegistry_ = std::make_shared<zarn::GenericListenerRegistry>(loggerRoot_);
  logger_ = std::make_unique<zarn::ContextLogger>(zarn::String::Format("Application(%s)", APP_NAME), loggerRoot_);
  if (!defaultSource_.ReadFromFile(configurationFolder, PrepareDefaultConfigurationFilename(CONFIG_FILE_NAME),
                                   *logger_) ||
      !mainSource_.ReadFromFile(configurationFolder, CONFIG_FILE_NAME, *logger_)) {
    return false;
  }
  using Type = common::ConfigurationSource::ConfigurationType;
  if (defaultSource_.GetDetectedConfigurationType() == Type::JSON &&
      mainSource_.GetDetectedConfigurationType() == Type::INI) {
    mainSource_.ClearDetectedConfigurationType();
  } else if (mainSource_.GetDetectedConfigurationType() == Type::JSON &&
             defaultSource_.GetDetectedConfigurationType() == Type::INI) {
    defaultSource_.ClearDetectedConfigurationType();
  }
  return Reconfigure();
}

bool ApplicationBase::ApplySource(common::ConfigurationSource& source, Configuration& configuration) {
  switch (source.GetDetectedConfigurationType()) {
    case common::ConfigurationSource::JSON:
      return configuration.ReadFromJson(source.GetJsonConfiguration(), false);
    case common::ConfigurationSource::INI:
      return configuration.ReadFromConfig(*source.GetIniConfiguration());
    default:
      return true;
  }
}

bool ApplicationBase::Reconfigure() {
  auto configuration = std::make_shared<Configuration>(loggerRoot_, APP_VERSION, clientId_, clientSecret_, environment_,
                                                       region_, *threadFactory_);
  if (!ApplySource(defaultSource_, *configuration)) return false;
  if (!PerformAdditionalConfiguration(*configuration)) logger_->Warning("Remote configuration wasn't fully applied");
  if (!ApplySource(mainSource_, *configuration)) return false;
  {
    std::lock_guard lock(configurationMutex_);
    configuration->PrepareLoggerOutputs(configuration_.get());
    loggingCore_->ConfigureOutputs(configuration->GetLoggerOutputs());
    configuration_ = std::move(configuration);
  }
  listenerRegistry_->CallListeners<common::IConfigurationChangedInternalListener>(
      [](common::IConfigurationChangedInternalListener& listener) { listener.OnConfigurationChanged(); });
  return true;
}

std::shared_ptr<const Configuration> ApplicationBase::GetConfiguration() const {
  std::lock_guard lock(configurationMutex_);
  return configuration_;
}

void ApplicationBase::SetEnvironment(common::EnvironmentType environment, common::RegionType region) {
  environment_ = environment;
  region_ = region;
}

bool ApplicationBase::PerformAdditionalConfiguration(Configuration&) { return true; }

bool RemotelyConfigurableApplication::PerformAdditionalConfiguration(Configuration& configuration) {
  if (!remoteDocument_) return true;
  std::optional<std::string> version;
  remoteDocument_->Get("version", version, false);
  logger_->Debug("Applying remote configuration (version: %s)", version ? version->c_str() : "not set");
  std::optional<zarn::JsonObject> content;
  if (!remoteDocument_->Get("content", content, false) || !content) return false;
  logger_->Debug("Applying generic content from remote configuration");
  logger_->Raw(maskedDump(*content));
  return configuration.ReadFromJson(*content, true);
}

const Application& Application::GetInstance() { return GetMutableInstance(); }

Application& Application::GetMutableInstance() {
  if (applicationInstance == nullptr) applicationInstance = new Application();
  return *applicationInstance;
}

void Application::Clean() {
  delete applicationInstance;
  applicationInstance = nullptr;
}

Application::Application() = default;

Application::~Application() { clientContext_.reset(); }

bool Application::CreateClientContext() {
  const auto configuration = GetConfiguration();
  std::shared_ptr<ICommunicationServiceImpl> userData;
  if (configuration->UseClientAuthorization()) {
    userData = std::make_shared<CommunicationServiceImpl>(GetLoggerRoot());
  } else {
    std::string refreshToken;
    common::UserID userId;
    std::string userName;
    if (!UserDataRetriever(GetLoggerRoot()).GetUserData(refreshToken, userId, userName)) {
      logger_->Error("Failed to authorize user");
      return false;
    }
    userData =
        std::make_shared<StaticUserDataCommunicationServiceImpl>(GetLoggerRoot(), refreshToken, userId, userName);
  }
  std::string refreshToken;
  std::uint64_t userId = 0;
  std::string userName;
  if (!userData->getUserData(refreshToken, userId, userName)) {
    logger_->Error("Failed to read user data");
    return false;
  }
  auto identity = std::make_shared<common::StaticUserIdentityProvider>(
      common::UserID(common::EntityID(common::EntityID::USER, userId)));
  auto context =
      std::make_shared<CommunicationServiceContext>(configuration->GetClientID(), configuration->GetClientSecret());
  context->Initialize(GetLoggerRoot(), configuration->GetHttpClientConfiguration(), configuration->GetApplicationInfo(),
                      GetRandom());
  context->SetUserIdentityProvider(std::move(identity));
  context->SetCommunicationServiceImpl(std::move(userData));
  context->Configure(configuration->GetEndpointProvider());
  clientContext_ = std::move(context);
  return true;
}

TavrelCommunicationService::TavrelCommunicationService(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                       std::shared_ptr<CommunicationServiceContext> clientContext)
    : logger_("TavrelCommunicationService", std::move(loggerRoot)), clientContext_(std::move(clientContext)) {}

TavrelCommunicationService::~TavrelCommunicationService() = default;

void TavrelCommunicationService::runInContainer(service_library::IServiceContainer& container) {
  const auto configuration = Application::GetInstance().GetConfiguration();
  bool multipleSessions = false;
  if (!configuration->AllowMultipleInstances()) {
    try {
      multipleSessions = service_library::SystemProcesses::CheckForMultipleGUISessions();
    } catch (const std::exception& error) {
      // A session check that fails counts as one session.
      logger_.Warning("Could not count the graphical sessions: %s", error.what());
    }
  }
  if (multipleSessions) {
    logger_.Info("Communication service stopping: multiple sessions found");
    // The control file would make the job start again at once.
    container.stop();
    return;
  }
  const Application& application = Application::GetInstance();
  auto errorHandlerManager = error_handling::ErrorHandlerManager::Create(application.GetListenerRegistry());
  auto remoteConfigurationManager = RemoteConfigurationManager::Create(logger_.GetLoggerRoot());
  remoteConfigurationManager->ReloadConfigurationFromCache();
  remoteConfigurationManager->SendRequest();
  const zarn::TimeInterval sleepTime = configuration->GetMainThreadSleepTime();
  if (configuration->IsBrokerEnabled() && !clientContext_->HasBrokerProxy()) {
    auto proxy =
        std::make_shared<BrokerProxy>(logger_.GetLoggerRoot(), application.GetScheduler().get(),
                                      application.GetDataProcessorManager().get(), application.GetListenerRegistry());
    try {
      proxy->Initialize(clientContext_->GetAuthClient(), clientContext_->GetClientID(),
                        clientContext_->GetUserIdentityProvider());
      clientContext_->SetBrokerProxy(std::move(proxy));
    } catch (const zarn::IError& error) {
      // Local programs then get 501 for broker requests; everything else is still served.
      logger_.Error("Broker relay unavailable: %s", error.ToString(true).c_str());
    }
  }
  if (!clientContext_->GetGameSessionManager())
    clientContext_->SetGameSessionManager(std::make_shared<GameSessionManager>(
        logger_.GetLoggerRoot(), application.GetDataProcessorManager().get(), application.GetScheduler().get(),
        application.GetListenerRegistry(), clientContext_->GetAuthClient(), clientContext_->GetBrokerProxy()));
  std::unique_ptr<ZarnPbSessionManager> sessionServer;
  try {
    sessionServer =
        std::make_unique<ZarnPbSessionManager>(logger_.GetLoggerRoot(), clientContext_,
                                               configuration->GetEndpointProvider()->GetCommunicationServiceEndpoint());
    while (!container.isStopped()) {
      application.GetDataProcessorManager()->ProcessData();
      const auto milliseconds = sleepTime.GetMicroseconds() / 1000;
      if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
  } catch (const zarn::IRuntimeError& error) {
    logger_.Error("Caught runtime exception: %s", error.ToString(true).c_str());
    container.stop();
  } catch (const common::IStopServingException& error) {
    logger_.Info("Caught stop serving exception: %s", error.ToString(true).c_str());
    container.stop();
  }
  logger_.Info("Communication service stopping");
  sessionServer.reset();
  remoteConfigurationManager.reset();
  errorHandlerManager->Unregister();
}

}  // namespace tavrel::communication_service
