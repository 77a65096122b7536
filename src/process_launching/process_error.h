#pragma once
// The errors of starting, waiting for, inspecting and stopping processes.
//
//   throw ProcessError(pid, "The installer refused the folder.", exitCode);
//   catch (const NonExistentProcessError&) { /* the process has gone */ }
//
// `exitCode` holds `ProcessError::noExitCode` when no exit code belongs to the failure.

#include <cstdint>
#include <limits>
#include <string>

#include "error_handling/traced_error.h"
#include "process_launching/start_info.h"

namespace tavrel::process_launching {

class ProcessError : public error_handling::TracedError {
public:
  static constexpr std::int32_t noExitCode = std::numeric_limits<std::int32_t>::min();

  // The message is followed by " Which gave the exit code n." unless there is no code.
  ProcessError(const std::string& message, std::int32_t exitCode);
  ProcessError(const std::string& message, const std::exception& cause, std::int32_t exitCode);
  // "Failed performing an operation upon a running process." and the exit-code sentence.
  explicit ProcessError(std::int32_t exitCode);
  // "Failed performing an operation upon the process ID {pid}." with the exit-code sentence
  // and, when given, a line "Specific Reason: " + specifics.
  ProcessError(Pid pid, const std::string& specifics, std::int32_t exitCode);

  std::int32_t exitCode() const { return exitCode_; }

protected:
  struct RawMessage {};
  ProcessError(RawMessage, std::string message);
  ProcessError(RawMessage, std::string message, const std::exception& cause);

private:
  std::int32_t exitCode_ = noExitCode;
};

// The process in question no longer exists; never carries an exit code.
class NonExistentProcessError : public ProcessError {
public:
  NonExistentProcessError();
  NonExistentProcessError(Pid pid, const std::string& reason);
  NonExistentProcessError(const std::string& message, const std::exception& cause);
};

// The exit-code sentence: empty for `noExitCode`, else " Which gave the exit code n.".
std::string exitCodeMessage(std::int32_t exitCode);

}  // namespace tavrel::process_launching
