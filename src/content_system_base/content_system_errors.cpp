#include "content_system_base/content_system_errors.h"

namespace tavrel::content_system_base {

DiskAccessError::DiskAccessError(std::string message, std::string deviceName)
    : ContentSystemError(std::move(message)), deviceName_(std::move(deviceName)) {}

DiskAccessError::DiskAccessError(std::string message, std::string deviceName, const std::exception& cause)
    : ContentSystemError(std::move(message), cause), deviceName_(std::move(deviceName)) {}

OutOfDiskSpaceError::OutOfDiskSpaceError(std::string message, std::string deviceName, std::uint64_t requiredBytes,
                                         std::uint64_t availableBytes)
    : ContentSystemError(std::move(message)),
      deviceName_(std::move(deviceName)),
      requiredBytes_(requiredBytes),
      availableBytes_(availableBytes) {}

OutOfDiskSpaceError::OutOfDiskSpaceError(std::string message, std::string deviceName, std::uint64_t requiredBytes,
                                         std::uint64_t availableBytes, const std::exception& cause)
    : ContentSystemError(std::move(message), cause),
      deviceName_(std::move(deviceName)),
      requiredBytes_(requiredBytes),
      availableBytes_(availableBytes) {}

}  // namespace tavrel::content_system_base
