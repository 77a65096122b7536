#include "sql_fundamentals/game_release_key_serialisation.h"

#include <Poco/Data/Statement.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using keywords::into;
using keywords::now;

GameReleaseKeySerialisation::GameReleaseKeySerialisation(fundamentals::GameReleaseKey key) : key_(std::move(key)) {}

std::pair<DatabaseOperationResult, std::string> GameReleaseKeySerialisation::store(DatabaseSession& session) const {
  const std::string text = key_.str();
  if (key_.platform() == fundamentals::known_platform::Unknown) {
    return {DatabaseOperationResult::InvalidData,
            "Failed to store game release key, '" + text + "' due to invalid platform."};
  }
  if (key_.platformProductId().empty()) {
    return {DatabaseOperationResult::InvalidData,
            "Failed to store game release key, '" + text + "' due to invalid platform product identifier."};
  }
  if (exists(session)) return {DatabaseOperationResult::AlreadyUpToDate, {}};

  std::uint32_t count = 0;
  WriteStatement(session) << "INSERT INTO ReleaseKeys ([key]) VALUES (:grk); SELECT CHANGES();",
      keywords::bind(text, "grk"), into(count), now;
  if (count == 1) return {DatabaseOperationResult::Inserted, {}};
  return {DatabaseOperationResult::NoRecordsModified, "Failed to insert new game release key, '" + text + "'."};
}

void GameReleaseKeySerialisation::remove(DatabaseSession& session) const {
  const std::string text = key_.str();
  std::uint32_t count = 0;
  WriteStatement(session) << "DELETE FROM ReleaseKeys WHERE [key] = :grk; SELECT CHANGES();",
      keywords::bind(text, "grk"), into(count), now;
  if (count != 1) throw GeneralDatabaseError("Failed to delete game release key, '" + text + "'.");
}

bool GameReleaseKeySerialisation::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >> "SELECT COUNT([key]) FROM ReleaseKeys WHERE [key] = :grk",
      keywords::bind(key_.str(), "grk"), into(count), now;
  return count != 0;
}

bool isValidReleaseKey(const fundamentals::GameReleaseKey& key) {
  return key.platform() != fundamentals::known_platform::Unknown && !key.platformProductId().empty();
}

}  // namespace tavrel::sql_fundamentals
