#include "communication_service/zarn_utils/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

// Appends as much of `piece` as fits before the terminating zero.
void AppendCut(char* buffer, std::size_t size, std::size_t& written, const char* piece) {
  const std::size_t room = size - 1 - written;
  const std::size_t length = std::min(std::strlen(piece), room);
  std::memcpy(buffer + written, piece, length);
  written += length;
  buffer[written] = '\0';
}

// The GNU strerror_r may return a static text instead of filling the buffer.
[[maybe_unused]] const char* ErrorText(char* result, const char*) { return result; }
[[maybe_unused]] const char* ErrorText(int, const char* buffer) { return buffer; }

std::string DescribeErrno() {
  const int code = errno;
  char buffer[1024] = {};
  const char* text = ErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
  return String::Format("(%u): %s", static_cast<unsigned>(code), text);
}

}  // namespace

template <typename Interface>
void Error<Interface>::FormatMessage(const char* format, va_list args) {
  String::VFormat(message_, sizeof message_, format, args);
}

template <typename Interface>
std::string Error<Interface>::ToString(bool includeDetails) const {
  std::string text = this->GetName();
  if (message_[0] != '\0') {
    text += ": ";
    text += message_;
  }
  if (includeDetails && details_[0] != '\0') {
    text += "; ";
    text += details_;
  }
  return text;
}

template <typename Interface>
std::size_t Error<Interface>::ToString(char* buffer, std::size_t size, bool includeDetails) const {
  std::size_t written = 0;
  buffer[0] = '\0';
  AppendCut(buffer, size, written, this->GetName());
  if (message_[0] != '\0') {
    AppendCut(buffer, size, written, ": ");
    AppendCut(buffer, size, written, message_);
  }
  if (includeDetails && details_[0] != '\0') {
    AppendCut(buffer, size, written, "; ");
    AppendCut(buffer, size, written, details_);
  }
  return written;
}

template class Error<IRuntimeError>;
template class Error<IInvalidArgumentError>;
template class Error<IInvalidStateError>;
template class Error<INotImplementedError>;

RuntimeError::RuntimeError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessage(format, args);
  va_end(args);
}

InvalidArgumentError::InvalidArgumentError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessage(format, args);
  va_end(args);
}

InvalidStateError::InvalidStateError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessage(format, args);
  va_end(args);
}

std::string GetLastErrorDescription() { return DescribeErrno(); }

std::string GetLastCErrorDescription() { return DescribeErrno(); }

}  // namespace zarn
