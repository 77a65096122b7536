#pragma once
// What the main window does when it is closed or minimised and when a game is launched. Each
// choice is stored by its value name in the per-user settings; a stored name that is no value
// of the type reads as the setting's default, with a warning.
//
//   settings.write(fundamentals::enum_traits::EnumTraits<WhenLaunchingGame>::toValueName(choice));
//   const auto choice = internals::readWhenLaunchingGame(setting);   // under the user-settings lock
//   fmt::format("{:d}", WhenClosingMainWindow::ExitTavrel);           // "exit ZARN TAVREL"

#include "fundamentals/enum_traits.h"
#include "preferences/setting.h"
#include "preferences/storage_policy.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tavrel::preferences {

enum class WhenClosingMainWindow : std::int32_t { MinimizeToTray = 0, ExitTavrel = 1 };
enum class WhenLaunchingGame : std::int32_t { DoNothing = 0, MinimizeToTaskbar = 1, MinimizeToTray = 2 };
enum class WhenMinimizingMainWindow : std::int32_t { MinimizeToTaskbar = 0, MinimizeToTray = 1 };

// The value whose stored name is exactly the text; any other text throws `std::logic_error`.
WhenClosingMainWindow toWhenClosingMainWindow(const std::string& text);
WhenLaunchingGame toWhenLaunchingGame(const std::string& text);
WhenMinimizingMainWindow toWhenMinimizingMainWindow(const std::string& text);

std::ostream& operator<<(std::ostream& stream, WhenClosingMainWindow value);
std::ostream& operator<<(std::ostream& stream, WhenLaunchingGame value);
std::ostream& operator<<(std::ostream& stream, WhenMinimizingMainWindow value);

namespace internals {

using ChoiceSetting = Setting<std::string, AlwaysCachePolicy, LocalStoragePolicy>;

// The stored choice, or the setting's default with a warning; the caller holds the lock that
// guards the setting. File errors reach the caller.
WhenClosingMainWindow readWhenClosingMainWindow(const ChoiceSetting& setting);
WhenLaunchingGame readWhenLaunchingGame(const ChoiceSetting& setting);
WhenMinimizingMainWindow readWhenMinimizingMainWindow(const ChoiceSetting& setting);

}  // namespace internals

}  // namespace tavrel::preferences

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<preferences::WhenClosingMainWindow> {
  static std::string toValueName(const preferences::WhenClosingMainWindow& value);
  static std::string toDescription(const preferences::WhenClosingMainWindow& value);
};

template <>
struct EnumTraits<preferences::WhenLaunchingGame> {
  static std::string toValueName(const preferences::WhenLaunchingGame& value);
  static std::string toDescription(const preferences::WhenLaunchingGame& value);
};

template <>
struct EnumTraits<preferences::WhenMinimizingMainWindow> {
  static std::string toValueName(const preferences::WhenMinimizingMainWindow& value);
  static std::string toDescription(const preferences::WhenMinimizingMainWindow& value);
};

}  // namespace tavrel::fundamentals::enum_traits
