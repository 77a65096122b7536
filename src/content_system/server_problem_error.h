#pragma once
// The content system's error for a reply of its service or of a CDN that arrived but cannot be
// used, and for a list of CDNs that has run out. It carries the HTTP status of the reply.
//
//   throw ServerProblemError("No CDNs fetched for given productId " + productId.str());

#include <cstdint>
#include <string>

#include "content_system_base/content_system_errors.h"

namespace tavrel::content_system {

class ServerProblemError : public content_system_base::ContentSystemError {
public:
  explicit ServerProblemError(std::string message, std::int32_t httpStatus = 200)
      : ContentSystemError(std::move(message)), httpStatus_(httpStatus) {}
  ServerProblemError(std::string message, const std::exception& cause, std::int32_t httpStatus = 200)
      : ContentSystemError(std::move(message), cause), httpStatus_(httpStatus) {}

  std::int32_t httpStatus() const { return httpStatus_; }

private:
  std::int32_t httpStatus_;
};

}  // namespace tavrel::content_system
