#include "file_system/file_system_errors.h"

namespace tavrel::file_system {
namespace {

std::string compose(std::string_view opening, const std::string& subject, const std::string& reason) {
  std::string message;
  message.append(opening).append(subject).append("'.");
  if (!reason.empty()) message.append("\nSpecific Reason: ").append(reason);
  return message;
}

constexpr std::string_view fileOpening = "Failed performing an operation upon the file '";
constexpr std::string_view directoryOpening = "Failed performing an operation upon the directory '";
constexpr std::string_view pathOpening = "Failed performing an operation upon the path '";
constexpr std::string_view attributeOpening = "Failed setting flag on file '";

}  // namespace

FileError::FileError(const std::string& path, const std::string& reason) noexcept
    : TracedError(compose(fileOpening, path, reason)) {}
FileError::FileError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept
    : TracedError(compose(fileOpening, path, reason), cause) {}

DirectoryError::DirectoryError(const std::string& path, const std::string& reason) noexcept
    : TracedError(compose(directoryOpening, path, reason)) {}
DirectoryError::DirectoryError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept
    : TracedError(compose(directoryOpening, path, reason), cause) {}

PathError::PathError(const std::string& path, const std::string& reason) noexcept
    : TracedError(compose(pathOpening, path, reason)) {}
PathError::PathError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept
    : TracedError(compose(pathOpening, path, reason), cause) {}

AttributeError::AttributeError(const std::string& path, const std::string& reason) noexcept
    : TracedError(compose(attributeOpening, path, reason)) {}
AttributeError::AttributeError(const std::string& path, const std::string& reason, const std::exception& cause) noexcept
    : TracedError(compose(attributeOpening, path, reason), cause) {}

SymbolicLinkError::SymbolicLinkError(const std::string& link, const std::string& target,
                                     const std::string& reason) noexcept
    : TracedError(compose("Failed performing an operation upon the symbolic link '", link + "'->'" + target, reason)) {}

}  // namespace tavrel::file_system
