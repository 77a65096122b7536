#pragma once
// The exceptions of product management: a product that could not be locked, a product that is
// not installed, and an uninstaller that cannot run.
//
//   throw ProductNotFoundError(productId, "Failed to locate the installed product.");
//   // "The product '42' was not found. Failed to locate the installed product."

#include <exception>
#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {
class ProductId;
}

namespace tavrel::product_management {

class ProductLockError : public error_handling::TracedError {
public:
  // "Failed locking product {id}." followed by " {details}" when there are details.
  ProductLockError(const fundamentals::ProductId& productId, const std::string& details);
  // "Failed locking product {id}. {details}".
  ProductLockError(const fundamentals::ProductId& productId, const std::string& details, const std::exception& cause);
  explicit ProductLockError(std::string message);
  ProductLockError(std::string message, const std::exception& cause);
};

class ProductNotFoundError : public error_handling::TracedError {
public:
  // "The product '{id}' was not found. {details}".
  ProductNotFoundError(const fundamentals::ProductId& productId, const std::string& details);
  ProductNotFoundError(const fundamentals::ProductId& productId, const std::string& details,
                       const std::exception& cause);
};

class ProductUninstallError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

}  // namespace tavrel::product_management
