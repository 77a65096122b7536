#include "platform/desktop_session/desktop_session.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace tavrel::platform::desktop_session {

namespace {

using SessionRecord = std::map<std::string, std::string>;

SessionRecord readSessionRecord(const std::filesystem::path& file) {
  SessionRecord record;
  std::ifstream stream(file);
  std::string line;
  while (std::getline(stream, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || line.starts_with('#')) continue;
    record[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return record;
}

bool isGraphicalSession(const SessionRecord& record) {
  const auto type = record.find("TYPE");
  if (type == record.end() || (type->second != "x11" && type->second != "wayland" && type->second != "mir"))
    return false;
  const auto state = record.find("STATE");
  return state == record.end() || state->second != "closing";
}

std::vector<SessionRecord> graphicalSessions() {
  std::vector<SessionRecord> sessions;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(sessionsDirectory(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    auto record = readSessionRecord(entry->path());
    if (isGraphicalSession(record)) sessions.push_back(std::move(record));
  }
  return sessions;
}

std::optional<uid_t> sessionUid(const SessionRecord& record) {
  const auto uid = record.find("UID");
  if (uid == record.end() || uid->second.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(uid->second.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<uid_t>(value);
}

std::optional<ConsoleUser> userOf(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  if (entry == nullptr || entry->pw_name == nullptr) return std::nullopt;
  return ConsoleUser{uid, entry->pw_name};
}

}  // namespace

std::string sessionsDirectory() {
  const char* folder = std::getenv("TAVREL_LOGIND_SESSIONS_DIR");
  return folder != nullptr && *folder != '\0' ? folder : "/run/systemd/sessions";
}

std::optional<ConsoleUser> consoleUser() {
  const auto sessions = graphicalSessions();
  const SessionRecord* chosen = sessions.empty() ? nullptr : &sessions.front();
  for (const auto& session : sessions) {
    const auto active = session.find("ACTIVE");
    if (active != session.end() && active->second == "1") {
      chosen = &session;
      break;
    }
  }
  if (chosen == nullptr) return userOf(::geteuid());
  const auto uid = sessionUid(*chosen);
  if (!uid) return std::nullopt;
  return userOf(*uid);
}

int graphicalSessionCount() { return static_cast<int>(graphicalSessions().size()); }

}  // namespace tavrel::platform::desktop_session
