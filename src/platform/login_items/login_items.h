#pragma once
// Stand-in for the platform's log-in items: whether a helper program starts when the user
// logs in. Here an item is an XDG autostart entry, "$XDG_CONFIG_HOME/autostart/<identifier>.desktop"
// (default "~/.config/autostart"), whose program is the executable named after the last part of
// the identifier next to the running program ("com.zarn.tavrel.autoLauncher" -> ".../autoLauncher").
//
//   if (!login_items::setLoginItemEnabled("com.zarn.tavrel.autoLauncher", true)) warn();
//   bool inForce = login_items::isLoginItemEnabled("com.zarn.tavrel.autoLauncher");

#include <string>

namespace tavrel::platform::login_items {

// Writes (enabled) or removes (disabled) the entry; true when the request succeeded.
bool setLoginItemEnabled(const std::string& identifier, bool enabled);

// True when an entry for the identifier exists and is not switched off
// ("Hidden=true" or "X-GNOME-Autostart-enabled=false").
bool isLoginItemEnabled(const std::string& identifier);

// The entry's path, for messages.
std::string loginItemPath(const std::string& identifier);

namespace internals {

// The program path as one quoted argument of an entry's "Exec" line.
std::string quotedExec(const std::string& path);

}  // namespace internals

}  // namespace tavrel::platform::login_items
