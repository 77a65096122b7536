#pragma once
// The value types shared by everything that starts and watches processes: what to start
// (`StartInfo` with its `ProcessArgument`s), the process id (`Pid`), the result of a launch
// (`LaunchedInfo`) and the enumerations `ElevationMode`, `ProcessType` and `SuccessRanges`.
//
//   StartInfo info;
//   info.command = "/games/Setup/install";
//   info.arguments = toProcessArguments({"--quiet"});
//   info.arguments.emplace_back("--token=" + token, true);   // masked in every log text
//   info.successRanges = SuccessRanges::Zero | SuccessRanges::GreaterThanZero;
//   Logger::Info("{}", info.toString());
//
// Arguments reach the new process exactly as their `text` says; the text forms below are for
// logs and mask the arguments marked `obfuscated`.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fundamentals/enum_traits.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::file_system {
class Path;
}

namespace tavrel::commandline {
class CmdlineOptions;
}

namespace tavrel::process_launching {

// A process id; 0 stands for no process.
using Pid = std::int32_t;

enum class ElevationMode : std::int32_t {
  Elevate = 0,
  ElevateAllowSystemImpersonation = 1,
  DontChange = 2,
  Deelevate = 3,
};

// What a `StartInfo::command` names (see `resolveProcessType`).
enum class ProcessType : std::int32_t {
  Normal = 0,
  Document = 1,
  MsiInstaller = 2,
  Shell = 3,
};

// Which exit codes count as success; flags combine with `|`. Without flags none does.
enum class SuccessRanges : std::int32_t {
  None = 0,
  LessThanZero = 1,
  Zero = 2,
  GreaterThanZero = 4,
};

constexpr SuccessRanges operator|(SuccessRanges a, SuccessRanges b) {
  return static_cast<SuccessRanges>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr SuccessRanges operator&(SuccessRanges a, SuccessRanges b) {
  return static_cast<SuccessRanges>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

// True when any flag of `ranges` accepts `exitCode`.
bool isSuccess(SuccessRanges ranges, std::int32_t exitCode);

struct ProcessArgument {
  ProcessArgument() = default;
  ProcessArgument(std::string text, bool obfuscated);

  std::string text;
  // A secret: masked in every log form.
  bool obfuscated = false;
};

struct StartInfo {
  std::string command;
  std::vector<ProcessArgument> arguments;
  std::string initialDirectory;
  ElevationMode elevationMode = ElevationMode::DontChange;
  bool bringToFront = true;
  bool awaitExit = true;
  SuccessRanges successRanges = SuccessRanges::Zero;

  // "Command: {}, Initial Directory: {}, Elevation Mode: {}, Arguments: { {} }, Success Range: {}."
  std::string toString() const;
};

struct LaunchedInfo {
  Pid pid = 0;
  // 0 until the process has ended and been waited for.
  std::int32_t exitCode = 0;
  bool elevated = false;
};

// Unmasked forms, for building real command lines.
std::vector<std::string> toStringVector(const std::vector<ProcessArgument>& arguments);
std::string toUnobfuscatedString(const std::vector<ProcessArgument>& arguments, const std::string& separator);

std::vector<ProcessArgument> toProcessArguments(const std::vector<std::string>& texts);
// Every option of the set as one argument "--name=value", unmasked. Values are not put in
// quotes: arguments reach the new process as they are, no shell removes quotes.
std::vector<ProcessArgument> toProcessArguments(const commandline::CmdlineOptions& options);
// The arguments with the path put first, as it is (no shell reads it, so it needs no quotes).
std::vector<ProcessArgument> prefixArgumentsWithExecutable(const file_system::Path& executable,
                                                           std::vector<ProcessArgument> arguments);

// Log forms: a secret argument is masked with `string_algorithms::obfuscate`.
std::ostream& operator<<(std::ostream& stream, const ProcessArgument& argument);
std::ostream& operator<<(std::ostream& stream, const std::vector<ProcessArgument>& arguments);
using fundamentals::operator<<;

}  // namespace tavrel::process_launching

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::process_launching::ElevationMode> {
  static std::string toValueName(const process_launching::ElevationMode& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::process_launching::ProcessType> {
  static std::string toValueName(const process_launching::ProcessType& value);
};

// The names of the set flags joined by "|", "None" without flags; other bits are ignored.
template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::process_launching::SuccessRanges> {
  static std::string toValueName(const process_launching::SuccessRanges& value);
};

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<process_launching::ProcessArgument>(const process_launching::ProcessArgument& value);
// The arguments' log forms joined with single spaces.
template <>
std::string toString<std::vector<process_launching::ProcessArgument>>(
    const std::vector<process_launching::ProcessArgument>& value);

}  // namespace tavrel::fundamentals::string_algorithms
