#pragma once
// Who is signed in to the client: the user's id, name and avatar description from the last
// sign-in, and the user's cached avatar images. Follows sign-in, access-token refresh and the
// loss of authentication, keeps the user-id and user-name settings in step, and announces each
// new identity.
//
//   auto& monitor = UserDataMonitor::Instance();      // first use on the action bus's thread
//   monitor.userDataUpdated += Poco::delegate(&downloader, &Downloader::onUserData);
//   monitor.handleSignIn(result);                     // forwarded from the sign-in component
//   page.setAvatar(monitor.avatarPath());             // any thread: "file:///..." or ""

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <Poco/BasicEvent.h>
#include <Poco/Mutex.h>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/singleton.h"

namespace tavrel::authentication {
struct SignInResult;
}  // namespace tavrel::authentication

namespace tavrel::website_data {

class UserDataWebCacheResources;

struct UserData {
  // 0: nobody is signed in.
  std::uint64_t userId = 0;
  std::string username;
  // The JSON text of the avatar images, as the sign-in result carries it.
  std::string avatar;

  friend bool operator==(const UserData&, const UserData&) = default;
};

class AbstractUserDataMonitor : public virtual communication::AbstractMonitor {
public:
  ~AbstractUserDataMonitor() override = default;
  virtual void handleSignIn(const authentication::SignInResult& result) = 0;
  virtual void handleAuthLost() = 0;
  virtual void handleSignInFailed() = 0;
};

class UserDataMonitor : private fundamentals::Singleton<UserDataMonitor, std::mutex>,
                        public AbstractUserDataMonitor,
                        private communication::ActionMonitor,
                        private communication::ActionVisitor {
  friend class fundamentals::Singleton<UserDataMonitor, std::mutex>;

public:
  using fundamentals::Singleton<UserDataMonitor, std::mutex>::Instance;

  ~UserDataMonitor() override;

  // A successful sign-in with data other than the current user's: resources reloaded, settings
  // written, event raised. The same data again changes nothing.
  void handleSignIn(const authentication::SignInResult& result) override;
  // Forgets the user and the stored credentials; no event.
  void handleAuthLost() override;
  void handleSignInFailed() override;
  void handleAction(const communication::Action& action) override;

  std::uint64_t userId() const;
  std::string username() const;
  UserData userData() const;
  // The file URL of the cached "avatar/menu_big_2", or empty.
  std::string avatarPath() const;

  // Forgets the user and the resources without touching the settings or raising the event.
  void resetState();
  // Replaces the resources with those of `userId`, read from the web cache.
  void loadUserData(std::uint64_t userId);
  // Writes the settings, logs, and raises the event with a copy of the current data.
  void updateUserData();

  // Raised with the new data, the monitor as sender, outside the monitor's lock.
  Poco::BasicEvent<UserData, Poco::FastMutex> userDataUpdated;

protected:
  // Reads the user id and name of the settings; the avatar waits for the next sign-in.
  UserDataMonitor();

private:
  using communication::ActionVisitor::visit;
  void visit(const backend_apis::AccessTokenRefreshedAction& action) override;

  UserData userData_;
  std::unique_ptr<UserDataWebCacheResources> resources_;
  mutable std::mutex mutex_;
};

}  // namespace tavrel::website_data
