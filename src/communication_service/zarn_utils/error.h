#pragma once
// The error family of the communication service's utility library. Errors carry a printf-style
// message in a fixed buffer, so building one never allocates, and print as "Name: message".
// They do not derive from std::exception: code that catches every library error catches
// `zarn::IError` by reference.
//
//   throw zarn::InvalidArgumentError("Unknown section: %s", name.c_str());
//
//   try { ... } catch (const zarn::IError& error) {
//     logger.Error("%s", error.ToString().c_str());   // "InvalidArgumentError: Unknown section: x"
//   }
//
// Messages longer than 1023 characters are cut silently.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn {

class IError {
public:
  virtual ~IError() = default;
  virtual const char* GetName() const = 0;
  virtual const char* GetMsg() const = 0;
  // The name, ": " and the message when there is one, and "; " and the details when asked for.
  virtual std::string ToString(bool includeDetails = false) const = 0;
  // The same text cut to `size` - 1 characters and terminated; returns the characters written.
  virtual std::size_t ToString(char* buffer, std::size_t size, bool includeDetails = false) const = 0;
};

class IRuntimeError : public IError {};
// Bad arguments, and configuration sections that do not exist.
class IInvalidArgumentError : public IError {};
class IInvalidStateError : public IError {};
class INotImplementedError : public IError {};

template <typename Interface>
class Error : public Interface {
public:
  const char* GetMsg() const override { return message_; }
  std::string ToString(bool includeDetails = false) const override;
  std::size_t ToString(char* buffer, std::size_t size, bool includeDetails = false) const override;

protected:
  Error() = default;
  void FormatMessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
  static constexpr std::size_t kTextSize = 1024;
  char message_[kTextSize] = {};
  char details_[kTextSize] = {};
};

class RuntimeError : public Error<IRuntimeError> {
public:
  explicit RuntimeError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetName() const override { return "RuntimeError"; }
};

class InvalidArgumentError : public Error<IInvalidArgumentError> {
public:
  explicit InvalidArgumentError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetName() const override { return "InvalidArgumentError"; }
};

class InvalidStateError : public Error<IInvalidStateError> {
public:
  explicit InvalidStateError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetName() const override { return "InvalidStateError"; }
};

class NotImplementedError : public Error<INotImplementedError> {
public:
  NotImplementedError() = default;
  const char* GetName() const override { return "NotImplementedError"; }
};

// "(code): text" of the current errno, for messages after system calls.
std::string GetLastErrorDescription();
// The same after C library calls.
std::string GetLastCErrorDescription();

extern template class Error<IRuntimeError>;
extern template class Error<IInvalidArgumentError>;
extern template class Error<IInvalidStateError>;
extern template class Error<INotImplementedError>;

}  // namespace zarn
