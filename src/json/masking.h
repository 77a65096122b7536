#pragma once
// Masking of JSON texts that end in error messages and logs: a text that can carry
// credentials is masked whole, a value is masked when its member name is sensitive.

#include <string>
#include <string_view>

namespace tavrel::json::internals {

std::string maskedFreeText(std::string text);
std::string maskedValue(std::string_view name, std::string text);

}  // namespace tavrel::json::internals
