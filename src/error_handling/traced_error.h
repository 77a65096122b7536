#pragma once
// The base of every exception the client and the programs built on its foundation throw.
//
// A `TracedError` remembers the call stack where it was constructed and, when built from a
// causing exception, a description of that cause and the chain of the causes' types. Log the
// full report with `what()` (message, cause, stack trace) or one line with `shortErrorMessage`.
//
//   try {
//     openDatabase(path);
//   } catch (const Poco::Exception& e) {
//     throw tavrel::error_handling::TracedError("Could not open " + path, e);
//   }
//
//   catch (const std::exception& e) { Logger::Error("Task failed: {}", shortErrorMessage(e)); }

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <typeindex>
#include <vector>

namespace tavrel::error_handling {

class TracedError : public std::exception {
public:
  TracedError() noexcept;
  explicit TracedError(std::string message) noexcept;
  TracedError(std::string message, const std::exception& cause) noexcept;
  // A copy keeps the addresses captured by its source, so it prints the original throw site.
  TracedError(const TracedError& other) noexcept;
  TracedError& operator=(const TracedError& other) noexcept;
  ~TracedError() override;

  // The full report: message, cause and stack trace. Valid as long as the object lives.
  const char* what() const noexcept override;
  const std::string& stackTrace() const;
  const std::string& message() const;
  // Nearest cause first, deepest last.
  const std::vector<std::type_index>& rootTypes() const;

private:
  static constexpr std::size_t maxFrames = 128;

  void captureStack() noexcept;

  std::string message_;
  std::string rootException_;
  std::vector<std::type_index> rootTypes_;
  mutable std::string stackTraceText_;
  std::array<void*, maxFrames> frames_{};
  std::uint16_t frameCount_ = 0;
  std::uint16_t framesToSkip_ = 2;
  mutable std::string reportText_;
};

// A broken usage rule of the program itself, e.g. a single-thread object called from another thread.
class UndefinedBehaviorError : public TracedError {
public:
  UndefinedBehaviorError() noexcept;
  explicit UndefinedBehaviorError(std::string message) noexcept;
  UndefinedBehaviorError(std::string message, const std::exception& cause) noexcept;
};

// A state the client cannot continue from, e.g. an essential installed file is missing.
class NonRecoverableErrorNotification : public TracedError {
public:
  explicit NonRecoverableErrorNotification(const std::string& message) noexcept;
  NonRecoverableErrorNotification(const std::string& message, const std::exception& cause) noexcept;
};

// A `TracedError`'s message alone; the `what()` of any other exception.
std::string shortErrorMessage(const std::exception& error);

}  // namespace tavrel::error_handling
