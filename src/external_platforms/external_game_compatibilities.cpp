#include "external_platforms/external_game_compatibilities.h"

#include <Poco/Data/Session.h>

#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::external_platforms {

void pruneExternalGameCompatibilities(sql_fundamentals::DatabaseSession& session) {
  sql_fundamentals::WriteStatement(session) << "DELETE FROM ExternalGameCompatibilities WHERE gameReleaseKey NOT IN "
                                               "(SELECT releaseKey FROM LibraryReleases);",
      Poco::Data::Keywords::now;
}

}  // namespace tavrel::external_platforms
