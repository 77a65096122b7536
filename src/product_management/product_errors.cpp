#include "product_management/product_errors.h"

#include <fmt/format.h>

#include "fundamentals/product_id.h"

namespace tavrel::product_management {

ProductLockError::ProductLockError(const fundamentals::ProductId& productId, const std::string& details)
    : TracedError(fmt::format("Failed locking product {}.{}", productId, details.empty() ? "" : " " + details)) {}

ProductLockError::ProductLockError(const fundamentals::ProductId& productId, const std::string& details,
                                   const std::exception& cause)
    : TracedError(fmt::format("Failed locking product {}. {}", productId, details), cause) {}

ProductLockError::ProductLockError(std::string message) : TracedError(std::move(message)) {}

ProductLockError::ProductLockError(std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

ProductNotFoundError::ProductNotFoundError(const fundamentals::ProductId& productId, const std::string& details)
    : TracedError(fmt::format("The product '{}' was not found. {}", productId, details)) {}

ProductNotFoundError::ProductNotFoundError(const fundamentals::ProductId& productId, const std::string& details,
                                           const std::exception& cause)
    : TracedError(fmt::format("The product '{}' was not found. {}", productId, details), cause) {}

}  // namespace tavrel::product_management
