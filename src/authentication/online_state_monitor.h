#pragma once
// The one online state of the process: whether a store user is signed in and whether the store
// can be reached. It follows sign-in results and loss of the sign-in (called by the client's
// composition) and internet connectivity (from the bus), and publishes each change as
// `ZarnOnlineStateChangedAction`.
//
//   auto& onlineState = OnlineStateMonitor::instance();     // first use on the bus's owner thread
//   onlineState.initialize(authenticator.persistedRefreshTokenExists());
//   QObject::connect(&authenticator, &Authenticator::signOutFinished, [&] { onlineState.handleAuthLost(); });
//   if (onlineState.isUserLoggedInAndOnline()) pullLibrary();
//
// Queries are safe from any thread; changes publish on the calling thread, so make them on the
// bus's owner thread.

#include <mutex>

#include <QObject>

#include "authentication/online_state.h"
#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/singleton.h"

namespace tavrel::authentication {

class UserOnlineState : public QObject {
  Q_OBJECT

public:
  virtual bool isUserLoggedIn() const = 0;
  virtual bool isUserLoggedInAndOnline() const = 0;
  virtual bool isOffline() const = 0;
};

class UserAuthenticationStateMonitor : public virtual communication::AbstractMonitor {
public:
  ~UserAuthenticationStateMonitor() override = default;
};

class OnlineStateMonitor : private fundamentals::Singleton<OnlineStateMonitor, std::mutex>,
                           public UserAuthenticationStateMonitor,
                           public UserOnlineState,
                           public communication::ActionMonitor,
                           public communication::ActionVisitor {
  friend class fundamentals::Singleton<OnlineStateMonitor, std::mutex>;

public:
  static OnlineStateMonitor& instance();

  ~OnlineStateMonitor() override;

  // Sets the state without publishing: `AuthorizedOffline` with a stored sign-in, else `Offline`.
  void initialize(bool authorized);
  OnlineState state() const;
  bool hasSignInFailed() const;
  void handleSignInSuccess();
  void handleSignInFailure();
  virtual void handleAuthLost();

  bool isUserLoggedIn() const override;
  bool isUserLoggedInAndOnline() const override;
  bool isOffline() const override;

  void handleAction(const communication::Action& action) override;
  void visit(const communication::InternetConnectivityChangedAction& action) override;

private:
  OnlineStateMonitor() = default;

  void setState(OnlineState newState, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  OnlineState state_ = OnlineState::Undefined;
  bool signInFailed_ = false;
  communication::ActionPublisher publisher_;
};

}  // namespace tavrel::authentication
