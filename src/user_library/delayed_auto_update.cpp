#include "user_library/delayed_auto_update.h"

#include "client_base/game_data_changed_reason.h"
#include "communication/message_queues.h"
#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::user_library {

namespace keywords = Poco::Data::Keywords;

void DelayedAutoUpdate::remove(sql_fundamentals::DatabaseSession& session) const {
  sql_fundamentals::WriteStatement(session) << "DELETE FROM DelayedAutoUpdates WHERE productId = :productId;",
      keywords::bind(productId_.asNumber(), "productId"), keywords::now;
}

bool DelayedAutoUpdate::exists(sql_fundamentals::DatabaseSession& session) const {
  std::uint64_t count = 0;
  sql_fundamentals::ReadStatement(session) >> "SELECT COUNT(*) FROM DelayedAutoUpdates WHERE productId = :productId;",
      keywords::bind(productId_.asNumber(), "productId"), keywords::into(count), keywords::now;
  return count > 0;
}

void DelayedAutoUpdate::entityChanged() const {
  communication::message_queues::pushGameDataChangedForGrk(client_base::GameDataChangedReason::UpdateDelayChanged,
                                                           fundamentals::GameReleaseKey(productId_));
}

}  // namespace tavrel::user_library
