#include "preferences/window_behaviour.h"

#include "service_library/logger.h"

#include <array>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace tavrel::preferences {

namespace {

using fundamentals::enum_traits::nameInSequence;

constexpr std::array<std::string_view, 2> closingNames{"minimizeToTray", "exitTavrel"};
constexpr std::array<std::string_view, 2> closingDescriptions{"minimize to tray", "exit ZARN TAVREL"};
constexpr std::array<std::string_view, 3> launchingNames{"doNothing", "minimizeToTaskbar", "minimizeToTray"};
constexpr std::array<std::string_view, 3> launchingDescriptions{"do nothing", "minimize to taskbar",
                                                                "minimize to tray"};
constexpr std::array<std::string_view, 2> minimizingNames{"minimizeToTaskbar", "minimizeToTray"};
constexpr std::array<std::string_view, 2> minimizingDescriptions{"minimize to taskbar", "minimize to tray"};

template <typename E, std::size_t N>
E parseChoice(const std::array<std::string_view, N>& names, std::string_view typeName, const std::string& text) {
  for (std::size_t index = 0; index < N; ++index) {
    if (names[index] == text) return static_cast<E>(index);
  }
  throw std::logic_error("Unrecognized " + std::string(typeName) + " value: " + text);
}

// The stored choice; an unknown name gives the setting's default, with the reader's warning.
template <typename E, typename Parse, typename Warn>
E readChoice(const internals::ChoiceSetting& setting, Parse parse, Warn warn) {
  const auto stored = setting.read();
  try {
    return parse(stored);
  } catch (const std::logic_error&) {
    const E fallback = parse(setting.defaultValue());
    warn(stored, fallback);
    return fallback;
  }
}

}  // namespace

WhenClosingMainWindow toWhenClosingMainWindow(const std::string& text) {
  return parseChoice<WhenClosingMainWindow>(closingNames, "WhenClosingMainWindow", text);
}
WhenLaunchingGame toWhenLaunchingGame(const std::string& text) {
  return parseChoice<WhenLaunchingGame>(launchingNames, "WhenLaunchingGame", text);
}
WhenMinimizingMainWindow toWhenMinimizingMainWindow(const std::string& text) {
  return parseChoice<WhenMinimizingMainWindow>(minimizingNames, "WhenMinimizingMainWindow", text);
}

std::ostream& operator<<(std::ostream& stream, WhenClosingMainWindow value) {
  return stream << fmt::format("{}", value);
}
std::ostream& operator<<(std::ostream& stream, WhenLaunchingGame value) { return stream << fmt::format("{}", value); }
std::ostream& operator<<(std::ostream& stream, WhenMinimizingMainWindow value) {
  return stream << fmt::format("{}", value);
}

namespace internals {

WhenClosingMainWindow readWhenClosingMainWindow(const ChoiceSetting& setting) {
  return readChoice<WhenClosingMainWindow>(
      setting, toWhenClosingMainWindow, [](const std::string& stored, WhenClosingMainWindow fallback) {
        service_library::Logger::Warning(
            "Preference action to perform when closing main window, '{}', is not known. Using default value ({}).",
            stored, fallback);
      });
}
WhenLaunchingGame readWhenLaunchingGame(const ChoiceSetting& setting) {
  return readChoice<WhenLaunchingGame>(
      setting, toWhenLaunchingGame, [](const std::string& stored, WhenLaunchingGame fallback) {
        service_library::Logger::Warning(
            "Preference action to perform when launching a game, '{}', is not known. Using default value ({}).", stored,
            fallback);
      });
}
WhenMinimizingMainWindow readWhenMinimizingMainWindow(const ChoiceSetting& setting) {
  return readChoice<WhenMinimizingMainWindow>(
      setting, toWhenMinimizingMainWindow, [](const std::string& stored, WhenMinimizingMainWindow fallback) {
        service_library::Logger::Warning(
            "Preference action to perform when minimizing main window, '{}', is not known. Using default value ({}).",
            stored, fallback);
      });
}

}  // namespace internals

}  // namespace tavrel::preferences

namespace tavrel::fundamentals::enum_traits {

using preferences::WhenClosingMainWindow;
using preferences::WhenLaunchingGame;
using preferences::WhenMinimizingMainWindow;

std::string EnumTraits<WhenClosingMainWindow>::toValueName(const WhenClosingMainWindow& value) {
  return nameInSequence("WhenClosingMainWindow", preferences::closingNames, value);
}
std::string EnumTraits<WhenClosingMainWindow>::toDescription(const WhenClosingMainWindow& value) {
  return nameInSequence("WhenClosingMainWindow", preferences::closingDescriptions, value);
}
std::string EnumTraits<WhenLaunchingGame>::toValueName(const WhenLaunchingGame& value) {
  return nameInSequence("WhenLaunchingGame", preferences::launchingNames, value);
}
std::string EnumTraits<WhenLaunchingGame>::toDescription(const WhenLaunchingGame& value) {
  return nameInSequence("WhenLaunchingGame", preferences::launchingDescriptions, value);
}
std::string EnumTraits<WhenMinimizingMainWindow>::toValueName(const WhenMinimizingMainWindow& value) {
  return nameInSequence("WhenMinimizingMainWindow", preferences::minimizingNames, value);
}
std::string EnumTraits<WhenMinimizingMainWindow>::toDescription(const WhenMinimizingMainWindow& value) {
  return nameInSequence("WhenMinimizingMainWindow", preferences::minimizingDescriptions, value);
}

}  // namespace tavrel::fundamentals::enum_traits
