#pragma once
// The errors every file-system operation of `tavrel::file_system` throws, and the log
// channel of its detailed messages.
//
// Each error names the object it failed on and, optionally, a specific reason and the
// exception that caused it:
//
//   throw FileError(path, "Path is not absolute.");
//   // "Failed performing an operation upon the file '/x/y'.\nSpecific Reason: Path is not absolute."
//
//   Logger::ChannelInfo(fileSystemChannel, "Deleted file: {}", path);

#include "error_handling/traced_error.h"

#include <string>
#include <string_view>

namespace tavrel::file_system {

// Channel messages of the file-system operations; written only when the logging
// configuration lists the channel.
inline constexpr std::string_view fileSystemChannel = "FileSystem";

class FileError : public error_handling::TracedError {
public:
  FileError(const std::string& path, const std::string& reason) noexcept;
  FileError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept;
};

class DirectoryError : public error_handling::TracedError {
public:
  DirectoryError(const std::string& path, const std::string& reason) noexcept;
  DirectoryError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept;
};

class PathError : public error_handling::TracedError {
public:
  PathError(const std::string& path, const std::string& reason) noexcept;
  PathError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept;
};

// A permission, lock or hidden flag could not be changed.
class AttributeError : public error_handling::TracedError {
public:
  AttributeError(const std::string& path, const std::string& reason) noexcept;
  AttributeError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept;
};

class SymbolicLinkError : public error_handling::TracedError {
public:
  SymbolicLinkError(const std::string& link, const std::string& target, const std::string& reason) noexcept;
};

}  // namespace tavrel::file_system
