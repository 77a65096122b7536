#include "peer/zarn_utils/logging/context_logger.h"

#include <cstdarg>

#include "peer/zarn_utils/string.h"

namespace zarn_1_92_2 {

namespace {

constexpr std::size_t kLongestLine = 4095;

std::string Formatted(const char* format, va_list args) {
  std::string message;
  String::VFormat(message, format, args);
  return message;
}

std::string Cut(std::string text) {
  if (text.size() > kLongestLine) text.resize(kLongestLine);
  return text;
}

}  // namespace

#define PEER_CONTEXT_LOGGER_ERROR_LEVEL(Name, Level, Compose)                          \
  void ContextLogger::Name(const ErrorWrapper& error, const char* format, ...) const { \
    if (!ShouldLog(Level)) return;                                                     \
    va_list args;                                                                      \
    va_start(args, format);                                                            \
    const std::string message = Formatted(format, args);                               \
    va_end(args);                                                                      \
    const std::string& description = error.GetErrorDescription();                      \
    Log(Level, Cut(Compose));                                                          \
  }

PEER_CONTEXT_LOGGER_ERROR_LEVEL(Warning, LogLevel::WARNING, message + ": error=" + description)
PEER_CONTEXT_LOGGER_ERROR_LEVEL(Error, LogLevel::ERROR, message + ": error=" + description)
PEER_CONTEXT_LOGGER_ERROR_LEVEL(Fatal, LogLevel::FATAL, description + "; " + message)
#undef PEER_CONTEXT_LOGGER_ERROR_LEVEL

}  // namespace zarn_1_92_2
