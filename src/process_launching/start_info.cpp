#include "process_launching/start_info.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commandline/cmdline_options.h"
#include "file_system/path.h"

namespace tavrel::process_launching {

bool isSuccess(SuccessRanges ranges, std::int32_t exitCode) {
  const auto has = [ranges](SuccessRanges flag) { return (ranges & flag) == flag; };
  return (exitCode < 0 && has(SuccessRanges::LessThanZero)) || (exitCode == 0 && has(SuccessRanges::Zero)) ||
         (exitCode > 0 && has(SuccessRanges::GreaterThanZero));
}

ProcessArgument::ProcessArgument(std::string text, bool obfuscated) : text(std::move(text)), obfuscated(obfuscated) {}

std::string StartInfo::toString() const {
  return fmt::format("Command: {}, Initial Directory: {}, Elevation Mode: {}, Arguments: {{ {} }}, Success Range: {}.",
                     command, initialDirectory, elevationMode, fundamentals::string_algorithms::toString(arguments),
                     successRanges);
}

std::vector<std::string> toStringVector(const std::vector<ProcessArgument>& arguments) {
  std::vector<std::string> texts;
  texts.reserve(arguments.size());
  for (const auto& argument : arguments) texts.push_back(argument.text);
  return texts;
}

std::string toUnobfuscatedString(const std::vector<ProcessArgument>& arguments, const std::string& separator) {
  return fundamentals::string_algorithms::join(toStringVector(arguments), separator);
}

std::vector<ProcessArgument> toProcessArguments(const std::vector<std::string>& texts) {
  std::vector<ProcessArgument> arguments;
  arguments.reserve(texts.size());
  for (const auto& text : texts) arguments.emplace_back(text, false);
  return arguments;
}

std::vector<ProcessArgument> toProcessArguments(const commandline::CmdlineOptions& options) {
  // Options that carry credentials stay masked wherever the argument list is logged.
  std::vector<ProcessArgument> arguments;
  for (const auto& [name, value] : options.givenOptions()) {
    arguments.emplace_back(commandline::CmdlineOptions::createArgument(name, value, false),
                           commandline::isMaskedOption(name));
  }
  return arguments;
}

std::vector<ProcessArgument> prefixArgumentsWithExecutable(const file_system::Path& executable,
                                                           std::vector<ProcessArgument> arguments) {
  arguments.insert(arguments.begin(), ProcessArgument(executable.string(), false));
  return arguments;
}

std::ostream& operator<<(std::ostream& stream, const ProcessArgument& argument) {
  return stream << fundamentals::string_algorithms::toString(argument);
}

std::ostream& operator<<(std::ostream& stream, const std::vector<ProcessArgument>& arguments) {
  return stream << fundamentals::string_algorithms::toString(arguments);
}

}  // namespace tavrel::process_launching

namespace tavrel::fundamentals {

using process_launching::ElevationMode;
using process_launching::ProcessType;
using process_launching::SuccessRanges;

std::string enum_traits::EnumTraits<ElevationMode>::toValueName(const ElevationMode& value) {
  static constexpr std::array<std::string_view, 4> names{"Elevate", "ElevateAllowSystemImpersonation", "DontChange",
                                                         "Deelevate"};
  return enum_traits::nameInSequence("ElevationMode", names, value);
}

std::string enum_traits::EnumTraits<ProcessType>::toValueName(const ProcessType& value) {
  static constexpr std::array<std::string_view, 4> names{"Normal", "Document", "MSI Installer", "Shell"};
  return enum_traits::nameInSequence("ProcessType", names, value);
}

std::string enum_traits::EnumTraits<SuccessRanges>::toValueName(const SuccessRanges& value) {
  static constexpr std::array<std::pair<SuccessRanges, std::string_view>, 3> flags{{
      {SuccessRanges::LessThanZero, "LessThanZero"},
      {SuccessRanges::Zero, "Zero"},
      {SuccessRanges::GreaterThanZero, "GreaterThanZero"},
  }};
  std::vector<std::string> names;
  for (const auto& [flag, name] : flags) {
    if ((value & flag) == flag) names.emplace_back(name);
  }
  return names.empty() ? std::string("None") : string_algorithms::join(names, "|");
}

template <>
std::string string_algorithms::toString<process_launching::ProcessArgument>(
    const process_launching::ProcessArgument& value) {
  return value.obfuscated ? obfuscate(value.text) : value.text;
}

template <>
std::string string_algorithms::toString<std::vector<process_launching::ProcessArgument>>(
    const std::vector<process_launching::ProcessArgument>& value) {
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& argument : value) texts.push_back(toString(argument));
  return join(texts, " ");
}

}  // namespace tavrel::fundamentals
