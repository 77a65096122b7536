#include "communication_service/service/communication_service_impl.h"

#include <unistd.h>

#include <cctype>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/stop_serving_exception.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/encoding/zarn_hex.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "platform/desktop_session/desktop_session.h"
#include "platform/keychain/keychain.h"
#include "service_library/application_environment.h"

namespace tavrel::communication_service {

namespace {

constexpr std::size_t kShownTokenCharacters = 5;

std::uint64_t leadingDecimalNumber(const std::string& text) {
  std::uint64_t number = 0;
  for (const char character : text) {
    if (!std::isdigit(static_cast<unsigned char>(character))) break;
    number = number * 10 + static_cast<std::uint64_t>(character - '0');
  }
  return number;
}

}  // namespace

CommunicationServiceImpl::CommunicationServiceImpl(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
    : logger_("CommunicationServiceImpl", std::move(loggerRoot)) {}

std::string CommunicationServiceImpl::RefreshTokenAccount(const std::string& loginName) {
  zarn::security::openssl::Md5 digest;
  zarn::security::Hash<16> hash;
  digest.Update(loginName.data(), loginName.size());
  digest.Finish(hash);
  return zarn::ZarnHex::Hex(hash.bytes.data(), hash.bytes.size());
}

bool CommunicationServiceImpl::getUserData(std::string& refreshToken, std::uint64_t& userId, std::string& userName) {
  const std::string file = ApplicationEnvironment::GetApplicationSupportRootPath() + "/config.json";
  std::string text;
  if (!zarn::Filesystem::ReadFileContent(zarn::Path(file), text)) {
    logger_.Info("No %s file found", "config.json");
    return false;
  }
  zarn::JsonObject settings;
  if (!zarn::JsonObject::Parse(text, settings)) {
    logger_.Warning("Failed to deserialize file %s.", file.c_str());
    return false;
  }
  std::string userIdText;
  if (!settings.Get("userId", userIdText, true)) return false;
  userId = leadingDecimalNumber(userIdText);
  // A user id of 0 names nobody: acting for it would mix up users' data.
  if (userId == 0) {
    logger_.Warning("The signed-in user's id is not a user id");
    return false;
  }
  std::string name;
  if (!settings.Get("username", name, true)) return false;
  userName = name;
  const auto consoleUser = platform::desktop_session::consoleUser();
  if (!consoleUser) {
    logger_.Warning("Failed to get currently logged in user.");
    return false;
  }
  // The refresh token belongs to the user at the console; another user's service may not use it.
  if (consoleUser->uid != ::geteuid()) {
    logger_.Warning("The console belongs to another user; no user data for this service");
    return false;
  }
  std::error_code error;
  const auto token = platform::keychain::findGenericPassword(platform::keychain::refreshTokenService(),
                                                             RefreshTokenAccount(consoleUser->name), error);
  if (!token) {
    logger_.Warning("Unable to get refresh token for user %s", userName.c_str());
    return false;
  }
  refreshToken = *token;
  logger_.Info("Found refresh token %s.", refreshToken.substr(0, kShownTokenCharacters).c_str());
  return true;
}

std::string CommunicationServiceImpl::getCurrentDirectory() {
  return ApplicationEnvironment::GetExecutableDirectoryPath();
}

StaticUserDataCommunicationServiceImpl::StaticUserDataCommunicationServiceImpl(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::string refreshToken, const common::UserID& userId,
    std::string userName)
    : CommunicationServiceImpl(std::move(loggerRoot)),
      refreshToken_(std::move(refreshToken)),
      userId_(userId),
      userName_(std::move(userName)) {}

bool StaticUserDataCommunicationServiceImpl::getUserData(std::string& refreshToken, std::uint64_t& userId,
                                                         std::string& userName) {
  refreshToken = refreshToken_;
  userId = userId_.GetRealID();
  userName = userName_;
  return true;
}

namespace {

class PasswordSignInListener : public zarn::IAuthInternalListener {
public:
  explicit PasswordSignInListener(common::DataProcessorServer& server) : server_(server) {}

  void OnAuthSuccess() override { Finish(true); }
  void OnAuthFailureConnectionFailure() override { Finish(false); }
  void OnAuthFailureNoLicense() override { Finish(false); }
  void OnAuthFailureInvalidCredentials() override { Finish(false); }
  void OnAuthFailureAccountNotRegistered(const std::string&) override { Finish(false); }
  void OnAuthFailureUnspecifiedReason(const zarn::RetryHint&) override { Finish(false); }

  bool Succeeded() const { return succeeded_; }

private:
  void Finish(bool succeeded) {
    succeeded_ = succeeded;
    server_.Stop();
  }

  common::DataProcessorServer& server_;
  bool succeeded_ = false;
};

}  // namespace

UserDataRetriever::UserDataRetriever(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
    : loggerRoot_(loggerRoot), logger_("UserDataRetriever", std::move(loggerRoot)) {}

bool UserDataRetriever::GetUserData(std::string& refreshToken, common::UserID& userId, std::string& userName) {
  const Application& application = Application::GetInstance();
  const auto configuration = application.GetConfiguration();
  auto registry = std::make_shared<zarn::GenericListenerRegistry>(loggerRoot_);
  zarn::DataProcessorManager dataProcessors;
  zarn::Scheduler scheduler(&dataProcessors, &zarn::TimeProvider::GetInstance());
  auto httpClient = std::make_shared<zarn::ThreadedHttpClient>(
      application.GetThreadFactory(), loggerRoot_, &dataProcessors, *configuration->GetApplicationInfo(),
      configuration->GetHttpClientConfiguration(), application.GetRandom(), std::nullopt);
  auto authClient = common::TavrelAuthenticatedHttpClient::Create(
      loggerRoot_, &dataProcessors, configuration->GetClientID(), configuration->GetClientSecret(), httpClient,
      configuration->GetEndpointProvider()->GetAuthEndpoint(), registry, &scheduler, application.GetRandom());
  common::DataProcessorServer server(&dataProcessors, 10);
  auto listener = std::make_shared<PasswordSignInListener>(server);
  authClient->SignInWithPassword(configuration->GetLogin(), configuration->GetPassword(), {}, listener);
  server.Serve();
  if (!listener->Succeeded()) return false;
  refreshToken = authClient->GetRefreshToken();
  userId = authClient->GetUserIdentity();
  userName = configuration->GetLogin();
  return true;
}

class ClientContextManager::AuthListener : public AuthManager::IAuthListener {
public:
  explicit AuthListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
      : logger_("ClientContextManager::AuthListener", std::move(loggerRoot)) {}
  void OnAuthSuccess(bool loggedOn) override { logger_.Debug("OnAuthSuccess: isLoggedOn=%d", loggedOn ? 1 : 0); }
  void OnAuthFailure(zarn::FailureReason reason) override {
    logger_.Warning("OnAuthFailure: failureReason=%u", static_cast<unsigned>(reason));
  }

private:
  zarn::ContextLogger logger_;
};

class ClientContextManager::LogOnStateChangeListener : public AuthManager::ILogOnStateChangeListener {
public:
  explicit LogOnStateChangeListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
      : logger_("ClientContextManager::LogOnStateChangeListener", std::move(loggerRoot)) {}
  void OnLogOnStateChange(bool loggedOn) override {
    logger_.Debug("OnLogOnStateChange: isLoggedOn=%d", loggedOn ? 1 : 0);
  }

private:
  zarn::ContextLogger logger_;
};

std::shared_ptr<ClientContextManager> ClientContextManager::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<CommunicationServiceContext> clientContext) {
  return std::shared_ptr<ClientContextManager>(
      new ClientContextManager(std::move(loggerRoot), std::move(clientContext)));
}

ClientContextManager::ClientContextManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           std::shared_ptr<CommunicationServiceContext> clientContext)
    : loggerRoot_(loggerRoot), logger_("ClientContextManager", loggerRoot), clientContext_(std::move(clientContext)) {
  const Application& application = Application::GetInstance();
  const auto configuration = application.GetConfiguration();
  authManager_ = AuthManager::Create(loggerRoot_, clientContext_->GetClientID(), application.GetScheduler().get(),
                                     clientContext_->GetAuthClient(), configuration->GetAuthRequestRetryDelay(),
                                     configuration->GetMaxAuthRequestRetryDelay(), zarn::TimeProvider::GetInstance());
}

bool ClientContextManager::Initialize() {
  logger_.Debug("Initialize");
  std::string refreshToken;
  std::uint64_t userId = 0;
  std::string userName;
  if (!clientContext_->GetCommunicationServiceImpl()->getUserData(refreshToken, userId, userName)) {
    logger_.Warning("Refresh token has not been found");
    return false;
  }
  authManager_->Authenticate(refreshToken, {}, std::make_shared<AuthListener>(loggerRoot_),
                             std::make_shared<LogOnStateChangeListener>(loggerRoot_));
  return true;
}

}  // namespace tavrel::communication_service
