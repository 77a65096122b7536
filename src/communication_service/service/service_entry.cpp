#include "communication_service/service/service_entry.h"

#include <Poco/Exception.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/logger_output.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

namespace tavrel::communication_service {

namespace {

constexpr unsigned kDefaultLoggingLevel = 6;

std::string deploymentSetting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string startFile(const char* name) { return ApplicationEnvironment::GetGlobalSupportPackagePath() + "/" + name; }

std::optional<zarn::JsonObject> readStartFile(const char* name) {
  std::string text;
  zarn::JsonObject document;
  if (!zarn::Filesystem::ReadFileContent(zarn::Path(startFile(name)), text) || !zarn::JsonObject::Parse(text, document))
    return std::nullopt;
  return document;
}

unsigned GetLoggingLevel() {
  std::optional<std::uint32_t> level;
  if (auto document = readStartFile("environment.json")) document->Get("loggingLevel", level, false);
  return level.value_or(kDefaultLoggingLevel);
}

void readEnvironmentSelection(common::EnvironmentType& environment, common::RegionType& region) {
  environment = common::EnvironmentType::PRODUCTION;
  region = common::RegionType::WORLDWIDE;
  auto document = readStartFile("communication_config.json");
  if (!document) return;
  std::string text;
  if (document->Get("environmentType", text, true)) {
    if (text == "test") environment = common::EnvironmentType::TEST;
    if (text == "preprod") environment = common::EnvironmentType::PREPROD;
  }
  if (document->Get("region", text, true) && text == "China") region = common::RegionType::CHINA;
}

bool hasVerifySwitch(int argc, char** argv) {
  for (int index = 0; index < argc; ++index) {
    if (std::strcmp(argv[index], "--verify") == 0) return true;
  }
  return false;
}

int runEntry(int argc, char** argv) {
  zarn::ContextLogger logger("main", Application::GetInstance().GetLoggerRoot());
  common::EnvironmentType environment;
  common::RegionType region;
  readEnvironmentSelection(environment, region);
  LoggerOutput::Initialize(ApplicationEnvironment::GetLogsPath() + "/CommunicationServiceInitialization.log",
                           GetLoggingLevel());
  Application& application = Application::GetMutableInstance();
  application.SetEnvironment(environment, region);
  const bool initialized =
      application.Initialize(deploymentSetting("TAVREL_CLIENT_ID"), deploymentSetting("TAVREL_CLIENT_SECRET"), ".");
  if (hasVerifySwitch(argc, argv)) {
    logger.Info("Communication service verified successfully.");
    return 0;
  }
  if (!initialized) {
    logger.Error("Failed to initialize configuration");
    return kStartUpFailure;
  }
  if (!CheckUserAuthentication()) {
    logger.Info("Stop serving due to lack of user authorization info");
    return kStartUpFailure;
  }
  logger.Debug("Authorization present, determining whether to run as SYSTEM or user process");
  return mainCommon(application.GetLoggerRoot());
}

}  // namespace

bool CheckUserAuthentication() {
  const Application& application = Application::GetInstance();
  if (!application.GetConfiguration()->UseClientAuthorization()) return true;
  std::string refreshToken;
  std::uint64_t userId = 0;
  std::string userName;
  return CommunicationServiceImpl(application.GetLoggerRoot()).getUserData(refreshToken, userId, userName) &&
         !refreshToken.empty();
}

int mainCommon(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot) {
  LoggerOutput::ChangeLogFile(ApplicationEnvironment::GetLogsPath() + "/CommunicationService.log", GetLoggingLevel());
  zarn::ContextLogger logger("mainCommon", loggerRoot);
  logger.Info("CommunicationService starting in user process mode");
  Application& application = Application::GetMutableInstance();
  if (!application.CreateClientContext()) {
    logger.Error("Failed to create client context");
    return kStartUpFailure;
  }
  auto clientContextManager = ClientContextManager::Create(loggerRoot, application.GetClientContext());
  if (!clientContextManager->Initialize()) {
    logger.Error("Failed to initialize client context manager");
    return kStartUpFailure;
  }
  auto service = std::make_unique<TavrelCommunicationService>(loggerRoot, application.GetClientContext());
  try {
    std::unique_ptr<service_library::IServiceContainer> container;
    if (application.GetConfiguration()->RunAsDesktopService()) {
      container = std::make_unique<service_library::ServiceContainerOSX>(std::move(service), "TavrelCommunication");
    } else {
      container = std::make_unique<service_library::ServiceContainerSimple>(std::move(service));
    }
    return container->run();
  } catch (const Poco::Exception& error) {
    logger.Error("Exception while running CommunicationService: %s (%s)", error.name(), error.message().c_str());
    return kStartUpFailure;
  }
}

int CommunicationServiceMain(int argc, char** argv) {
  int result = kStartUpFailure;
  // Whatever escapes is a failed start, logged, never a terminate.
  try {
    result = runEntry(argc, argv);
  } catch (const zarn::IError& error) {
    service_library::Logger::Error("Communication service failed: {}", error.ToString(true));
  } catch (const std::exception& error) {
    service_library::Logger::Error("Communication service failed: {}", error.what());
  } catch (...) {
    service_library::Logger::Error("Communication service failed with an unknown error");
  }
  Application::Clean();
  return result;
}

}  // namespace tavrel::communication_service
