#pragma once
// The content system's errors: what downloads, manifests and CDN look-ups throw.
//
//   throw DiskAccessError("Writing to file " + path + " failed.", deviceName);
//   catch (const ContentSystemError& error) { ... }   // any of them

#include <cstdint>
#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::content_system_base {

class ContentSystemError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class DiskAccessError : public ContentSystemError {
public:
  DiskAccessError(std::string message, std::string deviceName);
  DiskAccessError(std::string message, std::string deviceName, const std::exception& cause);
  const std::string& deviceName() const { return deviceName_; }

private:
  std::string deviceName_;
};

class OutOfDiskSpaceError : public ContentSystemError {
public:
  OutOfDiskSpaceError(std::string message, std::string deviceName, std::uint64_t requiredBytes,
                      std::uint64_t availableBytes);
  OutOfDiskSpaceError(std::string message, std::string deviceName, std::uint64_t requiredBytes,
                      std::uint64_t availableBytes, const std::exception& cause);
  const std::string& deviceName() const { return deviceName_; }
  std::uint64_t requiredBytes() const { return requiredBytes_; }
  std::uint64_t availableBytes() const { return availableBytes_; }

private:
  std::string deviceName_;
  std::uint64_t requiredBytes_;
  std::uint64_t availableBytes_;
};

class NotAuthorizedError : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class ConnectionProblemError : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class RetriesCountReached : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class UnrecoverableHashMismatch : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class ManifestDeserializationError : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class ManifestParsingError : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

// Nothing of the product fits the running system, its word size and the language.
class NotSupported : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

// A downloaded manifest whose bytes are not those its name promises.
class ManifestHashError : public ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

}  // namespace tavrel::content_system_base
