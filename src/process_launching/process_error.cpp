#include "process_launching/process_error.h"

#include <fmt/format.h>

namespace tavrel::process_launching {

namespace {

std::string specificReason(const std::string& specifics) {
  return specifics.empty() ? std::string() : "\nSpecific Reason: " + specifics;
}

}  // namespace

std::string exitCodeMessage(std::int32_t exitCode) {
  return exitCode == ProcessError::noExitCode ? std::string() : fmt::format(" Which gave the exit code {}.", exitCode);
}

ProcessError::ProcessError(const std::string& message, std::int32_t exitCode)
    : TracedError(message + exitCodeMessage(exitCode)), exitCode_(exitCode) {}

ProcessError::ProcessError(const std::string& message, const std::exception& cause, std::int32_t exitCode)
    : TracedError(message + exitCodeMessage(exitCode), cause), exitCode_(exitCode) {}

ProcessError::ProcessError(std::int32_t exitCode)
    : ProcessError("Failed performing an operation upon a running process.", exitCode) {}

ProcessError::ProcessError(Pid pid, const std::string& specifics, std::int32_t exitCode)
    : TracedError(fmt::format("Failed performing an operation upon the process ID {pid}.{exitCodeMessage}{specifics}",
                              fmt::arg("pid", pid), fmt::arg("exitCodeMessage", exitCodeMessage(exitCode)),
                              fmt::arg("specifics", specificReason(specifics)))),
      exitCode_(exitCode) {}

ProcessError::ProcessError(RawMessage, std::string message) : TracedError(std::move(message)) {}

ProcessError::ProcessError(RawMessage, std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

NonExistentProcessError::NonExistentProcessError()
    : ProcessError(RawMessage{}, "Failed performing an operation upon a non-existent process.") {}

NonExistentProcessError::NonExistentProcessError(Pid pid, const std::string& reason)
    : ProcessError(RawMessage{}, fmt::format("The process {} no longer exists.{}", pid, specificReason(reason))) {}

NonExistentProcessError::NonExistentProcessError(const std::string& message, const std::exception& cause)
    : ProcessError(RawMessage{}, message, cause) {}

}  // namespace tavrel::process_launching
