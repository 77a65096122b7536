#pragma once
// The operating-system compatibilities that integrations report for games of their platforms
// live only as long as a library still holds the game.
//
//   pruneExternalGameCompatibilities(session);   // after releases left a library

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::external_platforms {

// Deletes the compatibility rows of releases that no user's library holds.
void pruneExternalGameCompatibilities(sql_fundamentals::DatabaseSession& session);

}  // namespace tavrel::external_platforms
