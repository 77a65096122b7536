#include "communication_service/zarn_utils/database/database_scripts.h"

#include "communication_service/zarn_utils/string.h"

namespace zarn::db {

namespace {

const char* const kUserVersionPragma = "PRAGMA user_version = ";

}  // namespace

void DatabaseScripts::AddScript(const std::string& text, std::int32_t version) {
  scripts_.emplace_back(text, version);
  lastVersion_ = version;
}

std::string DatabaseScripts::GetScript(std::uint32_t index) const {
  return index < scripts_.size() ? scripts_[index].first : std::string();
}

std::string DatabaseScripts::GetScriptWithUserVersion(std::uint32_t index) const {
  if (index >= scripts_.size()) return {};
  return kUserVersionPragma + std::to_string(scripts_[index].second) + ";" + scripts_[index].first + ";";
}

void AbstractDatabaseScriptsProvider::RetrieveNewestDatabaseVersion() {
  if (newestVersion_ != -1 || GetScriptCount() == 0) return;
  const std::string script = GetScriptWithUserVersion(GetScriptCount() - 1);
  const std::size_t start = script.find(kUserVersionPragma);
  if (start == std::string::npos) return;
  const std::string pragma = script.substr(start, script.find(';', start) - start);
  std::vector<std::string> parts;
  String::Tokenize(pragma, parts, '=');
  std::int32_t version = 0;
  if (parts.size() >= 2 && String::Parse(parts[1], version)) newestVersion_ = version;
}

}  // namespace zarn::db
