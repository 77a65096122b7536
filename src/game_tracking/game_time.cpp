#include "game_tracking/game_time.h"

#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::game_tracking::game_time {

void wipeLocalGameTime(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                       std::uint64_t userId) {
  namespace keywords = Poco::Data::Keywords;
  sql_fundamentals::WriteStatement(session) << "DELETE FROM GameTimes WHERE releaseKey = :grk AND userId = :userId",
      keywords::bind(key.str(), "grk"), keywords::bind(userId, "userId"), keywords::now;
}

}  // namespace tavrel::game_tracking::game_time
