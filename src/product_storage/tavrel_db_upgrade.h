#pragma once
// The upgrade chain of the product database: step N (`TavrelDbUpgrader<N>`) turns a database of
// version N into one of version N+1, in its own transaction under the session's write lock, and
// stores N+1 with its statements. `upgradeTavrelDb` runs the steps from the stored version to 38.
//
//   TavrelDb db("upgrade");
//   upgradeTavrelDb(fetchVersion(db.session()), db.session());   // now at version 39
//
// A step that fails is rolled back and its error passes out of the chain; the start-up then
// moves the file aside and creates an empty one.

#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_upgrade.h"

namespace tavrel::product_storage::tavrel_db::sql::internals {

// The statements of step `fromVersion` (1 to 38), run between the frame's `pre` and `post`.
void runUpgradeStep(unsigned fromVersion, sql_fundamentals::DatabaseSession& session);
// Whether the frame of step `fromVersion` switches foreign-key enforcement off.
bool upgradeStepDisablesForeignKeys(unsigned fromVersion);

template <unsigned N>
class TavrelDbUpgrader final : public sql_fundamentals::DatabaseUpgrader<N> {
public:
  // Takes the session's write lock until the object ends.
  explicit TavrelDbUpgrader(sql_fundamentals::DatabaseSession& session)
      : sql_fundamentals::DatabaseUpgrader<N>(session, "Tavrel DB", sql_fundamentals::storeVersion) {}

  void upgrade() override { runUpgradeStep(N, this->session()); }
  bool shouldDisableForeignKeys() const override { return upgradeStepDisablesForeignKeys(N); }
};

// Runs the steps that `version` still needs; returns how many ran. 0 runs every step.
unsigned upgradeTavrelDb(unsigned version, sql_fundamentals::DatabaseSession& session);

bool manifestsTableExists(sql_fundamentals::DatabaseSession& session);

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
