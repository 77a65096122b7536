#pragma once
// The signed-in user's refresh token kept between runs, one per operating-system user, in the
// platform's credential store; the communication service reads the same entry.
//
//   ZarnRefreshToken store;
//   if (auto token = store.tryLoad()) signIn(*token);
//   store.store(tokens.refreshToken());
//
// No operation throws for a store problem: each reports through its result and one log line
// that names the login name, never the token.

#include <functional>
#include <string>

#include "fundamentals/optional.h"

namespace tavrel::authentication {

class RefreshToken {
public:
  virtual ~RefreshToken() = default;
  virtual bool exists() = 0;
  virtual fundamentals::Optional<std::string> tryLoad() = 0;
  virtual bool store(const std::string& token) = 0;
  virtual bool remove() = 0;
};

class ZarnRefreshToken : public RefreshToken {
public:
  using LoginNameProvider = std::function<std::string()>;

  // The login name is asked for on every operation; by default the operating system's.
  explicit ZarnRefreshToken(LoginNameProvider loginName = {});

  bool exists() override;
  // Nothing for a missing, blank or unreadable entry; the token is returned unchanged.
  fundamentals::Optional<std::string> tryLoad() override;
  bool store(const std::string& token) override;
  // True also when there was no entry.
  bool remove() override;

  // The entry's key: the lower-case hexadecimal MD5 of the login name.
  static std::string accountKey(const std::string& loginName);

private:
  LoginNameProvider loginName_;
};

// The short login name of the user running the process.
std::string currentLoginName();

}  // namespace tavrel::authentication
