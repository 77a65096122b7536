#pragma once
// Small helpers of the client: joining a host and a path into a URL, a 64-bit text hash,
// file paths as "file://" URLs, opening a URL in the default browser, asking whether the
// client runs, and fresh UUIDs.
//
//   utilities::AppendUrlString("api.example.com", "v1/users");   // "http://api.example.com/v1/users"
//   utilities::ConvertFilePathToUrl("/games/my game/index.html"); // "file:///games/my%20game/index.html"
//   QString id = fundamentals::generateUuid();                    // "1b4e28ba-2fa1-41d2-883f-0016d3cca427"

#include <cstdint>
#include <string>

class QString;

namespace tavrel::fundamentals::utilities {

// Joins with one "/" unless the path begins or the base ends with one (both: two slashes).
// A base (or, with an empty base, a path) without "http://" or "https://" gets "http://".
std::string AppendUrlString(const std::string& base, const std::string& path);

std::uint64_t Hash64bit(const char* text);

// Backslashes become slashes; characters that may not stand in a URI are percent-encoded.
// Throws POCO's syntax error for a text that is no URI.
std::string ConvertFilePathToUrl(const std::string& path);

bool CheckIfOtherUpdaterIsRunning();

// Whether at least one client application runs.
bool CheckIfTavrelClientIsRunning();

// Hands a URL to the user's default application; false when the text is no absolute URL or
// nothing accepted it.
bool LoadExternalUrl(const std::string& url);

}  // namespace tavrel::fundamentals::utilities

namespace tavrel::fundamentals {

// A random (version 4) UUID, 36 lower-case characters without braces.
QString generateUuid();

}  // namespace tavrel::fundamentals
