#pragma once
// The schema scripts of one kind of database, one per schema version. Each script sets
// SQLite's `user_version` itself when it runs in its run form, so a file always records the
// version of the last script that committed.
//
//   class GameplayScripts : public zarn::db::AbstractDatabaseScriptsProvider {
//   public:
//     GameplayScripts() { Init(); }
//     void Init() override {
//       GetScripts().AddScript("CREATE TABLE statistic (...)");   // version 1
//       GetScripts().AddScript("ALTER TABLE statistic ADD ...");   // version 2
//       RetrieveNewestDatabaseVersion();
//     }
//   };

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarn::db {

class DatabaseScripts {
public:
  // The next version after the last one added.
  void AddScript(const std::string& text) { AddScript(text, lastVersion_ + 1); }
  void AddScript(const std::string& text, std::int32_t version);
  // Empty for an index past the end.
  std::string GetScript(std::uint32_t index) const;
  // "PRAGMA user_version = <version>;<script>;", or empty for an index past the end.
  std::string GetScriptWithUserVersion(std::uint32_t index) const;
  std::uint32_t GetScriptsCount() const { return static_cast<std::uint32_t>(scripts_.size()); }

private:
  std::int32_t lastVersion_ = 0;
  std::vector<std::pair<std::string, std::int32_t>> scripts_;
};

class AbstractDatabaseScriptsProvider {
public:
  virtual ~AbstractDatabaseScriptsProvider() = default;

  std::uint32_t GetScriptCount() const { return scripts_.GetScriptsCount(); }
  std::string GetScript(std::uint32_t index) const { return scripts_.GetScript(index); }
  std::string GetScriptWithUserVersion(std::uint32_t index) const { return scripts_.GetScriptWithUserVersion(index); }
  // The version of the last script; -1 until it is known.
  std::int32_t GetNewestDatabaseVersion() const { return newestVersion_; }
  // Reads the newest version from the last script's run form, once.
  void RetrieveNewestDatabaseVersion();

protected:
  // Fills the scripts, then calls `RetrieveNewestDatabaseVersion`; the derived constructor calls it.
  virtual void Init() = 0;
  DatabaseScripts& GetScripts() { return scripts_; }

private:
  DatabaseScripts scripts_;
  std::int32_t newestVersion_ = -1;
};

}  // namespace zarn::db
