#pragma once
// The fuzz input of an option set: arguments separated by NUL bytes, after the executable's
// path. Parsing gives options or throws `CmdlineOptionsError`; each argument rebuilt from the
// parsed options (as a restart of the program passes them on) parses to the same option and
// value. The one loss the format has: an empty value is written as the bare option, which an
// option that takes a value then waits for in the next argument.

#include "commandline/cmdline_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrel::commandline::fuzzing {

inline std::vector<std::string> argumentsOf(const char* executable, const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{executable, std::string()};
  for (std::size_t index = 0; index < size; ++index) {
    if (data[index] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[index]));
    }
  }
  return arguments;
}

template <typename Options>
void checkRebuiltArguments(const std::string& executable, const Options& options) {
  for (const auto& [name, value] : options.givenOptions()) {
    const Options reparsed({executable, CmdlineOptions::createArgument(name, value, false)});
    const auto& given = reparsed.givenOptions();
    const bool same = given.size() == 1 && given.begin()->first == name && given.begin()->second == value;
    if (!same && !(value.empty() && given.empty())) std::abort();
  }
}

template <typename Options>
void parseAndRebuild(const std::vector<std::string>& arguments) {
  try {
    const Options options(arguments);
    options.createArgumentsListQuoted(true);
    options.createArgumentsStringForLogging();
    options.createArgumentsStringForProblemReporter();
    checkRebuiltArguments(arguments.front(), options);
  } catch (const CmdlineOptionsError&) {}
  for (const auto& argument : arguments) {
    try {
      CmdlineOptions::parseKeyValueArguments(argument, " ");
    } catch (const CmdlineOptionsError&) {}
  }
}

}  // namespace tavrel::commandline::fuzzing
