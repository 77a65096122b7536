#pragma once
// Masking of JSON texts that end in error messages and logs: a text that can carry
// credentials is masked whole, a value is masked when its member name is sensitive.

#include <string>
#include <string_view>

namespace Poco::JSON {
class Object;
}

namespace tavrel::json {

// The JSON text with the value of every member whose name is or contains a sensitive word masked,
// at any depth; a text that does not parse as JSON is masked whole when it holds such a word.
//
//   Logger::Info("Received {}", json::maskedJsonText(pageText));
std::string maskedJsonText(const std::string& text);
// The same for an object, written as compact JSON text.
std::string maskedJsonText(const Poco::JSON::Object& object);

}  // namespace tavrel::json

namespace tavrel::json::internals {

std::string maskedFreeText(std::string text);
std::string maskedValue(std::string_view name, std::string text);

}  // namespace tavrel::json::internals
