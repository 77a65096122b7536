#pragma once
// The names of the task sub-systems and of the results and reactions of task scheduling.
//
//   pushUniqueTask(task) == ETaskSchedulingResult::ScheduledOK;
//   string_algorithms::toString(SubSystemId::installer);  // "installer"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::scheduling {

// The five task sub-systems, each one worker thread.
enum class SubSystemId : std::int32_t {
  shortTasks = 0,
  offlineGames = 1,
  installer = 2,
  uninstaller = 3,
  gamePieces = 4,
};

inline constexpr int subSystemCount = 5;

enum class ETaskSchedulingResult : std::int32_t {
  ScheduledOK = 0,
  ErrorTaskInProgress = 1,
  ErrorShutdownInProgress = 2,
  CantRunInAnonymousMode = 3,
};

// How a task meets anonymous mode: `None` runs in it; `Abort` is refused in it and aborted
// (or dropped) when it begins; `Pause` is refused in it and pauses the controller when it
// begins while the task runs.
enum class ReactionToAnonymousMode : std::int32_t {
  None = 0,
  Abort = 1,
  Pause = 2,
};

}  // namespace tavrel::scheduling

namespace tavrel::fundamentals::string_algorithms {
// Throws `std::logic_error` "Unknown SubSystemID: " and the number for any other value.
template <>
std::string toString<scheduling::SubSystemId>(const scheduling::SubSystemId& id);
}  // namespace tavrel::fundamentals::string_algorithms

template <>
struct fmt::formatter<tavrel::scheduling::SubSystemId> : fmt::formatter<std::string> {
  auto format(const tavrel::scheduling::SubSystemId& id, format_context& context) const {
    return fmt::formatter<std::string>::format(tavrel::fundamentals::string_algorithms::toString(id), context);
  }
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::scheduling::ETaskSchedulingResult> {
  static std::string toValueName(const scheduling::ETaskSchedulingResult& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::scheduling::ReactionToAnonymousMode> {
  static std::string toValueName(const scheduling::ReactionToAnonymousMode& value);
};
