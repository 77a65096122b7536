#pragma once
// Vocabulary of the usage metrics the client reports: how it was authorised, focused and
// launched, which event happened and what the user did with the window. The names are the
// texts the metrics carry.
//
//   fmt::format("{}", metrics::ClientLaunchType::Autostart);  // "autostart"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals::metrics {

enum class AuthorizationType : std::int32_t { AutoAuthorized, Manual };

enum class ClientFocusTriggerType : std::int32_t { Manual, Notification, Tray };

enum class ClientLaunchType : std::int32_t {
  Autostart,
  ClientInstaller,
  GameInstalled,
  GameLaunched,
  CloudStreamingGfn,
  CloudStreamingLuna,
  Manual,
};

enum class MetricsEventType : std::int32_t {
  ClientAuthorized,
  ClientBlurred,
  ClientZeroSetupCompleted,
  ClientFocused,
  ClientLaunched,
  GameInstalled,
  GameLaunched,
  PlatformConnected,
  ProductDownloadFinished,
  ExecutableFileLinked,
  SettingsChanged,
  UserPresenceChanged,
};

enum class UserActionType : std::int32_t { AppClosed, Minimized, Switch, WindowClosed };

using fundamentals::operator<<;

}  // namespace tavrel::fundamentals::metrics

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::metrics::AuthorizationType> {
  static std::string toValueName(const metrics::AuthorizationType& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::metrics::ClientFocusTriggerType> {
  static std::string toValueName(const metrics::ClientFocusTriggerType& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::metrics::ClientLaunchType> {
  static std::string toValueName(const metrics::ClientLaunchType& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::metrics::MetricsEventType> {
  static std::string toValueName(const metrics::MetricsEventType& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::metrics::UserActionType> {
  static std::string toValueName(const metrics::UserActionType& value);
};
