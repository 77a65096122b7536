#pragma once
// Where an installed store game's screenshots go: one folder below the user's screenshots
// folder, named after the game's product name from its game info file, with characters that
// file names cannot hold replaced by "-".
//
//   const auto folder = screenshotLocation(productId);   // "" when the game is not installed
//   if (screenshotLocationExists(productId)) open(folder);

#include <string>

#include "fundamentals/product_id.h"

namespace tavrel::user_library {

// Empty text when the product is not installed or its game info cannot be read.
std::string screenshotLocation(const fundamentals::ProductId& productId);
bool screenshotLocationExists(const fundamentals::ProductId& productId);

}  // namespace tavrel::user_library
