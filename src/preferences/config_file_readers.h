#pragma once
// The generic readers and writers of the machine-wide "config.json" behind
// `config_preferences`: one member at a time, the whole file read on every call.
//
//   const bool debug = internals::getSetting("cefDebug", false);
//   const auto timeout = internals::getOptionalSetting<unsigned int>("downloadRecieveTimeout");

#include "fundamentals/optional.h"

#include <map>
#include <string>

namespace tavrel::preferences::config_preferences::internals {

// The member converted to T; empty for a missing file or member (silently) and for a damaged
// file or a value that does not convert (with the warning "Could not read {} from: '{}'.").
// Instantiated for bool, int, unsigned int, std::uint16_t, std::uint64_t and std::string.
template <typename T>
fundamentals::Optional<T> getOptionalSetting(const std::string& key);

template <typename T>
T getSetting(const std::string& key, const T& defaultValue) {
  auto value = getOptionalSetting<T>(key);
  return value ? std::move(*value) : defaultValue;
}

// Removes the member and rewrites the file; a missing file or member changes nothing.
// Throws `TracedError` when the file cannot be read or written.
void removeSettingIfExists(const std::string& key);

// The member's object as texts; empty when the file or the member is missing. Throws
// `TracedError` when the member is not an object or a value is no text, and the JSON
// library's exception when the file does not parse.
std::map<std::string, std::string> readMapFromConfig(const std::string& key);
// The member's map with every default entry it lacks added; the defaults alone without a file.
std::map<std::string, std::string> readMapFromConfigWithObligatoryValues(
    const std::string& key, const std::map<std::string, std::string>& defaults);

}  // namespace tavrel::preferences::config_preferences::internals
