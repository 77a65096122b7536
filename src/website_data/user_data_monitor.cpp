#include "website_data/user_data_monitor.h"

#include <Poco/NumberParser.h>

#include "authentication/sign_in_result.h"
#include "backend_apis/users_api.h"
#include "preferences/preferences.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "website_data/web_cache_resources.h"

namespace tavrel::website_data {

using service_library::Logger;

namespace {
constexpr const char* menuAvatarType = "avatar/menu_big_2";
}  // namespace

UserDataMonitor::UserDataMonitor() {
  auto& preferences = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  const auto storedId = preferences.userId();
  Poco::UInt64 id = 0;
  if (Poco::NumberParser::tryParseUnsigned64(storedId, id, ',')) {
    userData_.userId = id;
  } else if (!storedId.empty()) {
    Logger::Warning("Failed to parse user ID: {}", storedId);
  }
  userData_.username = preferences.username();
  if (userData_.userId != 0) loadUserData(userData_.userId);
}

UserDataMonitor::~UserDataMonitor() = default;

void UserDataMonitor::handleSignIn(const authentication::SignInResult& result) {
  if (result.status != authentication::SignInResult::signedIn) return;
  const UserData signedIn{result.userId, result.userName, result.avatar};
  if (signedIn == userData()) return;
  loadUserData(signedIn.userId);
  {
    const std::lock_guard lock(mutex_);
    userData_ = signedIn;
  }
  updateUserData();
}

void UserDataMonitor::handleAuthLost() {
  resetState();
  fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().removeUserCredentials();
}

void UserDataMonitor::handleSignInFailed() {}

void UserDataMonitor::handleAction(const communication::Action& action) { action.execute(*this); }

void UserDataMonitor::visit(const backend_apis::AccessTokenRefreshedAction& action) {
  if (!action.result().isSuccess()) return;
  {
    const std::lock_guard lock(mutex_);
    userData_.userId = action.result().userId();
  }
  updateUserData();
}

std::uint64_t UserDataMonitor::userId() const {
  const std::lock_guard lock(mutex_);
  return userData_.userId;
}

std::string UserDataMonitor::username() const {
  const std::lock_guard lock(mutex_);
  return userData_.username;
}

UserData UserDataMonitor::userData() const {
  const std::lock_guard lock(mutex_);
  return userData_;
}

std::string UserDataMonitor::avatarPath() const {
  const std::lock_guard lock(mutex_);
  return resources_ ? resources_->value(menuAvatarType) : std::string();
}

void UserDataMonitor::resetState() {
  const std::lock_guard lock(mutex_);
  userData_ = UserData{};
  resources_.reset();
}

void UserDataMonitor::loadUserData(std::uint64_t userId) {
  const std::lock_guard lock(mutex_);
  resources_ =
      std::make_unique<UserDataWebCacheResources>(service_library::ApplicationEnvironment::GetWebcachePath(), userId);
  resources_->reload();
}

void UserDataMonitor::updateUserData() {
  std::uint64_t id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = userData_.userId;
    auto& preferences = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
    preferences.setUserId(std::to_string(userData_.userId));
    preferences.setUsername(userData_.username);
  }
  Logger::Info("Authenticated user ID: {}.", id);
  auto copy = userData();
  userDataUpdated.notify(this, copy);
}

}  // namespace tavrel::website_data
