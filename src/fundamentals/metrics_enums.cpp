#include "fundamentals/metrics_enums.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<metrics::AuthorizationType>::toValueName(const metrics::AuthorizationType& value) {
  static constexpr std::array<std::string_view, 2> names{"auto-authorized", "manual"};
  return nameInSequence("AuthorizationType", names, value);
}

std::string EnumTraits<metrics::ClientFocusTriggerType>::toValueName(const metrics::ClientFocusTriggerType& value) {
  static constexpr std::array<std::string_view, 3> names{"manual", "notification", "tray"};
  return nameInSequence("ClientFocusTriggerType", names, value);
}

std::string EnumTraits<metrics::ClientLaunchType>::toValueName(const metrics::ClientLaunchType& value) {
  static constexpr std::array<std::string_view, 7> names{"autostart",     "client_installer",    "game_installed",
                                                         "game_launched", "cloud_streaming_gfn", "cloud_streaming_luna",
                                                         "manual"};
  return nameInSequence("ClientLaunchType", names, value);
}

std::string EnumTraits<metrics::MetricsEventType>::toValueName(const metrics::MetricsEventType& value) {
  static constexpr std::array<std::string_view, 12> names{
      "client_authorized",      "client_blurred",     "client_zero_setup_completed",
      "client_focused",         "client_launched",    "game_installed",
      "game_launched",          "platform_connected", "product_download_finished",
      "executable_file_linked", "settings_changed",   "user_presence_changed"};
  return nameInSequence("MetricsEventType", names, value);
}

std::string EnumTraits<metrics::UserActionType>::toValueName(const metrics::UserActionType& value) {
  static constexpr std::array<std::string_view, 4> names{"app_closed", "minimized", "switch", "window_closed"};
  return nameInSequence("UserActionType", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
