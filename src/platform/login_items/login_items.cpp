#include "platform/login_items/login_items.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrel::platform::login_items {

namespace fs = std::filesystem;

namespace {

fs::path autostartFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && *configHome) return fs::path(configHome) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".config" / "autostart";
}

fs::path programFor(const std::string& identifier) {
  std::error_code error;
  const auto self = fs::read_symlink("/proc/self/exe", error);
  const auto dot = identifier.rfind('.');
  const std::string name = dot == std::string::npos ? identifier : identifier.substr(dot + 1);
  return (error ? fs::path() : self.parent_path()) / name;
}

std::string entryText(const std::string& identifier) {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << identifier << "\n"
       << "Exec=" << internals::quotedExec(programFor(identifier).string()) << "\n"
       << "X-GNOME-Autostart-enabled=true\n";
  return text.str();
}

bool writeEntry(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  const fs::path temporary = path.string() + ".temporary";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream.flush()) {
      fs::remove(temporary, error);
      return false;
    }
  }
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return fs::is_regular_file(path, error);
}

}  // namespace

namespace internals {

// Desktop entries quote arguments with double quotes; backslash, quote, dollar and backquote
// are escaped inside them, and the value's own escaping doubles every backslash again, so a
// literal backslash takes four.
std::string quotedExec(const std::string& path) {
  std::string quoted = "\"";
  for (const char character : path) {
    if (character == '\\') {
      quoted += "\\\\\\\\";
    } else {
      if (character == '"' || character == '`' || character == '$') quoted += "\\\\";
      quoted += character;
    }
  }
  return quoted + "\"";
}

}  // namespace internals

std::string loginItemPath(const std::string& identifier) {
  return (autostartFolder() / (identifier + ".desktop")).string();
}

bool setLoginItemEnabled(const std::string& identifier, bool enabled) {
  const fs::path path = loginItemPath(identifier);
  if (enabled) return writeEntry(path, entryText(identifier));
  std::error_code error;
  fs::remove(path, error);
  return !error && !fs::exists(fs::symlink_status(path, error));
}

bool isLoginItemEnabled(const std::string& identifier) {
  std::ifstream stream(loginItemPath(identifier));
  if (!stream) return false;
  for (std::string line; std::getline(stream, line);) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

}  // namespace tavrel::platform::login_items
