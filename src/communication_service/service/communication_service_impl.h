#pragma once
// The user the service acts for. `CommunicationServiceImpl` reads the desktop client's
// signed-in user from its shared "config.json" and that user's refresh token from the
// credential store, anew on every call; `StaticUserDataCommunicationServiceImpl` answers fixed
// values (those `UserDataRetriever` got by signing in with the configured login, when the
// desktop client's authorisation is switched off). `ClientContextManager` signs the client
// context in with the token and follows its log-on state.
//
//   CommunicationServiceImpl userData(loggerRoot);
//   std::string token; std::uint64_t userId = 0; std::string userName;
//   if (userData.getUserData(token, userId, userName)) ...
//
// The token is logged by its first five characters only; passwords never. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/service/auth_manager.h"
#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace tavrel::communication_service {

class CommunicationServiceContext;

class ICommunicationServiceImpl {
public:
  virtual ~ICommunicationServiceImpl() = default;
  virtual bool getUserData(std::string& refreshToken, std::uint64_t& userId, std::string& userName) = 0;
  // The folder of the running executable; empty when its path is longer than 1023 bytes.
  virtual std::string getCurrentDirectory() = 0;
};

class CommunicationServiceImpl : public ICommunicationServiceImpl {
public:
  explicit CommunicationServiceImpl(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);

  // Only for the user at the console when that is the service's own user, with a non-zero id.
  bool getUserData(std::string& refreshToken, std::uint64_t& userId, std::string& userName) override;
  std::string getCurrentDirectory() override;

  // The credential-store account of a login name: its MD5 in lower-case hexadecimal.
  static std::string RefreshTokenAccount(const std::string& loginName);

protected:
  zarn::ContextLogger logger_;
};

class StaticUserDataCommunicationServiceImpl : public CommunicationServiceImpl {
public:
  StaticUserDataCommunicationServiceImpl(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::string refreshToken,
                                         const common::UserID& userId, std::string userName);

  bool getUserData(std::string& refreshToken, std::uint64_t& userId, std::string& userName) override;

private:
  std::string refreshToken_;
  common::UserID userId_;
  std::string userName_;
};

class UserDataRetriever {
public:
  explicit UserDataRetriever(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);

  // Signs in with the configured login and password on a private loop; blocks until the
  // answer. Outputs are unchanged on failure.
  bool GetUserData(std::string& refreshToken, common::UserID& userId, std::string& userName);

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
};

class ClientContextManager : public std::enable_shared_from_this<ClientContextManager> {
public:
  class AuthListener;
  class LogOnStateChangeListener;

  static std::shared_ptr<ClientContextManager> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                      std::shared_ptr<CommunicationServiceContext> clientContext);

  // Starts the client context's sign-in with the user's refresh token; false without user data.
  bool Initialize();
  const std::shared_ptr<AuthManager>& GetAuthManager() const { return authManager_; }

private:
  ClientContextManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                       std::shared_ptr<CommunicationServiceContext> clientContext);

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::shared_ptr<CommunicationServiceContext> clientContext_;
  std::shared_ptr<AuthManager> authManager_;
};

}  // namespace tavrel::communication_service
