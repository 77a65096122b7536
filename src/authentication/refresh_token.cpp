#include "authentication/refresh_token.h"

#include <pwd.h>
#include <unistd.h>

#include "fundamentals/constants.h"
#include "hashing/hashing.h"
#include "platform/keychain/keychain.h"
#include "service_library/logger.h"

namespace tavrel::authentication {

using fundamentals::Optional;
using service_library::Logger;

namespace keychain = platform::keychain;

std::string currentLoginName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
  return {};
}

ZarnRefreshToken::ZarnRefreshToken(LoginNameProvider loginName)
    : loginName_(loginName ? std::move(loginName) : LoginNameProvider(currentLoginName)) {}

std::string ZarnRefreshToken::accountKey(const std::string& loginName) { return hashing::md5StringHasher(loginName); }

bool ZarnRefreshToken::exists() { return tryLoad().has_value(); }

Optional<std::string> ZarnRefreshToken::tryLoad() {
  const auto user = loginName_();
  std::error_code error;
  auto token = keychain::findGenericPassword(fundamentals::constants::environment::refreshTokenKeychainService(),
                                             accountKey(user), error);
  if (error) {
    Logger::Warning("Could not read the refresh token of user {}: {}.", user, error.message());
    return fundamentals::nullopt;
  }
  if (!token) {
    Logger::Info("No token present for user {}.", user);
    return fundamentals::nullopt;
  }
  if (token->find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    Logger::Warning("Token is empty for user {}.", user);
    return fundamentals::nullopt;
  }
  return token;
}

bool ZarnRefreshToken::store(const std::string& token) {
  const auto user = loginName_();
  std::error_code error;
  if (keychain::setGenericPassword(fundamentals::constants::environment::refreshTokenKeychainService(),
                                   accountKey(user), token, error))
    return true;
  Logger::Error("Could not store the refresh token of user {}: {}.", user, error.message());
  return false;
}

bool ZarnRefreshToken::remove() {
  const auto user = loginName_();
  std::error_code error;
  if (keychain::deleteGenericPassword(fundamentals::constants::environment::refreshTokenKeychainService(),
                                      accountKey(user), error))
    return true;
  Logger::Warning("Could not remove the refresh token of user {}: {}.", user, error.message());
  return false;
}

}  // namespace tavrel::authentication
