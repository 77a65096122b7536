#pragma once
// Stand-in for the platform's workspace: opening a URL with the user's default application
// (the desktop's "xdg-open").
//
//   if (!workspace::openUrl("https://www.example.com/")) warn();
//
// The URL travels as one argument of its own; no shell ever reads it.

#include <string>

namespace tavrel::platform::workspace {

// True when the opener accepted the URL. It is given a few seconds to hand the URL on;
// one still running after that counts as accepted and is reaped in the background.
bool openUrl(const std::string& url);

}  // namespace tavrel::platform::workspace
