#include "error_handling/traced_error.h"

#include <execinfo.h>

#include <Poco/Exception.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace tavrel::error_handling {

namespace {

std::string describeCause(const std::exception& cause) {
  if (const auto* poco = dynamic_cast<const Poco::Exception*>(&cause)) {
    return poco->message() + " (" + poco->what() + ")";
  }
  return cause.what();
}

std::vector<std::type_index> causeTypes(const std::exception& cause) {
  std::vector<std::type_index> types{std::type_index(typeid(cause))};
  if (const auto* traced = dynamic_cast<const TracedError*>(&cause)) {
    types.insert(types.end(), traced->rootTypes().begin(), traced->rootTypes().end());
  }
  return types;
}

}  // namespace

// Kept out of line: the printed trace skips exactly this routine and the constructor calling it.
__attribute__((noinline)) void TracedError::captureStack() noexcept {
  const int count = ::backtrace(frames_.data(), static_cast<int>(frames_.size()));
  frameCount_ = static_cast<std::uint16_t>(count > 0 ? count : 0);
  framesToSkip_ = 2;
  // Keeps the call from becoming a tail call, which would drop the constructor's frame.
  asm volatile("" ::: "memory");
}

TracedError::TracedError() noexcept {
  captureStack();
  asm volatile("" ::: "memory");
}

TracedError::TracedError(std::string message) noexcept : message_(std::move(message)) {
  captureStack();
  asm volatile("" ::: "memory");
}

TracedError::TracedError(std::string message, const std::exception& cause) noexcept
    : message_(std::move(message)), rootException_(describeCause(cause)), rootTypes_(causeTypes(cause)) {
  captureStack();
  asm volatile("" ::: "memory");
}

TracedError::TracedError(const TracedError& other) noexcept
    : std::exception(other),
      message_(other.message_),
      rootException_(other.rootException_),
      rootTypes_(other.rootTypes_),
      frames_(other.frames_),
      frameCount_(other.frameCount_),
      framesToSkip_(other.framesToSkip_) {}

TracedError& TracedError::operator=(const TracedError& other) noexcept {
  if (this != &other) {
    std::exception::operator=(other);
    message_ = other.message_;
    rootException_ = other.rootException_;
    rootTypes_ = other.rootTypes_;
    frames_ = other.frames_;
    frameCount_ = other.frameCount_;
    framesToSkip_ = other.framesToSkip_;
    stackTraceText_.clear();
    reportText_.clear();
  }
  return *this;
}

TracedError::~TracedError() = default;

const std::string& TracedError::stackTrace() const {
  if (!stackTraceText_.empty() || frameCount_ <= framesToSkip_) {
    return stackTraceText_;
  }
  char** symbols = ::backtrace_symbols(frames_.data(), frameCount_);
  if (symbols == nullptr) {
    return stackTraceText_;
  }
  std::string text;
  for (std::uint16_t i = framesToSkip_; i < frameCount_; ++i) {
    text += symbols[i];
    text += '\n';
  }
  std::free(symbols);
  stackTraceText_ = std::move(text);
  return stackTraceText_;
}

const char* TracedError::what() const noexcept {
  if (reportText_.empty()) {
    std::string report = "Error Message: " + message_;
    if (!rootException_.empty()) {
      report += "\nRoot Exception: " + rootException_;
    }
    report += "\n\t\tStack Trace\n";
    report += stackTrace();
    report += "\t\t-----\n";
    reportText_ = std::move(report);
  }
  return reportText_.c_str();
}

const std::string& TracedError::message() const { return message_; }

const std::vector<std::type_index>& TracedError::rootTypes() const { return rootTypes_; }

UndefinedBehaviorError::UndefinedBehaviorError() noexcept = default;

UndefinedBehaviorError::UndefinedBehaviorError(std::string message) noexcept : TracedError(std::move(message)) {}

UndefinedBehaviorError::UndefinedBehaviorError(std::string message, const std::exception& cause) noexcept
    : TracedError(std::move(message), cause) {}

NonRecoverableErrorNotification::NonRecoverableErrorNotification(const std::string& message) noexcept
    : TracedError(message) {}

NonRecoverableErrorNotification::NonRecoverableErrorNotification(const std::string& message,
                                                                 const std::exception& cause) noexcept
    : TracedError(message, cause) {}

std::string shortErrorMessage(const std::exception& error) {
  if (const auto* traced = dynamic_cast<const TracedError*>(&error)) {
    return traced->message();
  }
  return error.what();
}

}  // namespace tavrel::error_handling
