#include "authentication/online_state_monitor.h"

#include <array>

#include "communication/client_actions.h"
#include "service_library/logger.h"

namespace tavrel::authentication {

using service_library::Logger;

OnlineStateMonitor& OnlineStateMonitor::instance() {
  return fundamentals::Singleton<OnlineStateMonitor, std::mutex>::Instance();
}

OnlineStateMonitor::~OnlineStateMonitor() = default;

void OnlineStateMonitor::initialize(bool authorized) {
  std::lock_guard lock(mutex_);
  state_ = authorized ? OnlineState::AuthorizedOffline : OnlineState::Offline;
  Logger::Debug("OnlineStateMonitor initialized with state '{}'", state_);
}

OnlineState OnlineStateMonitor::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool OnlineStateMonitor::hasSignInFailed() const {
  std::lock_guard lock(mutex_);
  return signInFailed_;
}

void OnlineStateMonitor::handleSignInSuccess() {
  std::unique_lock lock(mutex_);
  if (state_ != OnlineState::Online) setState(OnlineState::Online, lock);
}

void OnlineStateMonitor::handleSignInFailure() {
  std::lock_guard lock(mutex_);
  signInFailed_ = true;
}

void OnlineStateMonitor::handleAuthLost() {
  std::unique_lock lock(mutex_);
  if (isLoggedIn(state_)) setState(OnlineState::Anonymous, lock);
}

bool OnlineStateMonitor::isUserLoggedIn() const { return isLoggedIn(state()); }

bool OnlineStateMonitor::isUserLoggedInAndOnline() const { return state() == OnlineState::Online; }

bool OnlineStateMonitor::isOffline() const {
  const auto current = state();
  return current == OnlineState::Offline || current == OnlineState::AuthorizedOffline;
}

void OnlineStateMonitor::handleAction(const communication::Action& action) { action.execute(*this); }

void OnlineStateMonitor::visit(const communication::InternetConnectivityChangedAction& action) {
  std::unique_lock lock(mutex_);
  if (state_ == OnlineState::AuthorizedOffline && action.isConnected())
    setState(OnlineState::Online, lock);
  else if (state_ == OnlineState::Online && !action.isConnected())
    setState(OnlineState::AuthorizedOffline, lock);
}

void OnlineStateMonitor::setState(OnlineState newState, std::unique_lock<std::mutex>& lock) {
  const auto oldState = state_;
  state_ = newState;
  if (oldState == newState) return;
  signInFailed_ = false;
  lock.unlock();
  Logger::Info("OnlineStateMonitor changed state from '{}' to '{}'.", oldState, newState);
  publisher_.publishAction<communication::ZarnOnlineStateChangedAction>(newState);
}

}  // namespace tavrel::authentication

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::authentication::OnlineState>::toValueName(
    const authentication::OnlineState& value) {
  static constexpr std::array<std::string_view, 5> names{"Undefined", "Online", "Offline", "AuthorizedOffline",
                                                         "Anonymous"};
  const auto number =
      static_cast<std::int64_t>(value) - static_cast<std::int64_t>(authentication::OnlineState::Undefined);
  if (number < 0 || number >= static_cast<std::int64_t>(names.size()))
    throwUnrecognisedConversion("OnlineState", value);
  return std::string(names[static_cast<std::size_t>(number)]);
}
