#include "communication_service/zarn_utils/logging/context_logger.h"

#include <cstdarg>

#include <boost/system/error_code.hpp>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

ErrorWrapper::ErrorWrapper(const IError& error)
    : description_(String::Format("Zarn Error: %s", error.ToString(false).c_str())) {}

ErrorWrapper::ErrorWrapper(const boost::system::error_code& error)
    : description_(
          String::Format("Boost Error: (%u) %s", static_cast<unsigned>(error.value()), error.message().c_str())) {}

ErrorWrapper::ErrorWrapper(const std::exception& error) : description_(String::Format("Std Error: %s", error.what())) {}

ContextLogger::ContextLogger(std::string contextName, std::shared_ptr<ILoggerRoot> root)
    : contextName_(std::move(contextName)),
      root_(std::move(root)),
      lowestLevel_(static_cast<std::int32_t>(kSilentLogLevel)) {
  root_->RegisterContextLogger(this);
}

ContextLogger::~ContextLogger() { root_->UnregisterContextLogger(this); }

bool ContextLogger::ShouldLog(LogLevel level) const {
  return static_cast<std::int32_t>(level) >= lowestLevel_.load(std::memory_order_relaxed);
}

void ContextLogger::SetLowestLogLevel(LogLevel level) {
  lowestLevel_.exchange(static_cast<std::int32_t>(level), std::memory_order_relaxed);
}

void ContextLogger::Emit(LogLevel level, const char* format, va_list args, const ErrorWrapper* error) const {
  std::string message;
  String::VFormat(message, format, args);
  if (error != nullptr) {
    message += ": error=";
    message += error->GetErrorDescription();
  }
  root_->Log(this, level, message);
}

#define ZARN_CONTEXT_LOGGER_LEVEL(Name, Level)              \
  void ContextLogger::Name(const char* format, ...) const { \
    if (!ShouldLog(Level)) return;                          \
    va_list args;                                           \
    va_start(args, format);                                 \
    Emit(Level, format, args, nullptr);                     \
    va_end(args);                                           \
  }

ZARN_CONTEXT_LOGGER_LEVEL(Trace, LogLevel::TRACE)
ZARN_CONTEXT_LOGGER_LEVEL(Debug, LogLevel::DEBUG)
ZARN_CONTEXT_LOGGER_LEVEL(Info, LogLevel::INFO)
ZARN_CONTEXT_LOGGER_LEVEL(Warning, LogLevel::WARNING)
ZARN_CONTEXT_LOGGER_LEVEL(Error, LogLevel::ERROR)
ZARN_CONTEXT_LOGGER_LEVEL(Fatal, LogLevel::FATAL)
#undef ZARN_CONTEXT_LOGGER_LEVEL

#define ZARN_CONTEXT_LOGGER_ERROR_LEVEL(Name, Level)                                   \
  void ContextLogger::Name(const ErrorWrapper& error, const char* format, ...) const { \
    if (!ShouldLog(Level)) return;                                                     \
    va_list args;                                                                      \
    va_start(args, format);                                                            \
    Emit(Level, format, args, &error);                                                 \
    va_end(args);                                                                      \
  }

ZARN_CONTEXT_LOGGER_ERROR_LEVEL(Warning, LogLevel::WARNING)
ZARN_CONTEXT_LOGGER_ERROR_LEVEL(Error, LogLevel::ERROR)
ZARN_CONTEXT_LOGGER_ERROR_LEVEL(Fatal, LogLevel::FATAL)
#undef ZARN_CONTEXT_LOGGER_ERROR_LEVEL

void ContextLogger::Raw(const std::string& text) const {
  if (!ShouldLog(LogLevel::DEBUG) || text.empty()) return;
  root_->LogRaw(this, text);
  if (text.back() != '\n') root_->LogRaw(this, "\n");
}

void ContextLogger::Log(LogLevel level, const std::string& text) const { root_->Log(this, level, text); }

}  // namespace zarn
