#include "product_storage/tavrel_db_upgrade.h"

#include <array>
#include <cctype>
#include <functional>

#include <Poco/Data/RecordSet.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include "product_storage/tavrel_db.h"
#include "product_storage/tavrel_db_upgrade_steps.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::product_storage::tavrel_db::sql::internals {

using namespace Poco::Data::Keywords;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::GeneralDatabaseError;

namespace {

using StepStatements = void (*)(DatabaseSession&);

constexpr std::array<StepStatements, currentTavrelDbSchema - 1> stepStatements = {
    upgradeFromVersion1,  upgradeFromVersion2,  upgradeFromVersion3,  upgradeFromVersion4,  upgradeFromVersion5,
    upgradeFromVersion6,  upgradeFromVersion7,  upgradeFromVersion8,  upgradeFromVersion9,  upgradeFromVersion10,
    upgradeFromVersion11, upgradeFromVersion12, upgradeFromVersion13, upgradeFromVersion14, upgradeFromVersion15,
    upgradeFromVersion16, upgradeFromVersion17, upgradeFromVersion18, upgradeFromVersion19, upgradeFromVersion20,
    upgradeFromVersion21, upgradeFromVersion22, upgradeFromVersion23, upgradeFromVersion24, upgradeFromVersion25,
    upgradeFromVersion26, upgradeFromVersion27, upgradeFromVersion28, upgradeFromVersion29, upgradeFromVersion30,
    upgradeFromVersion31, upgradeFromVersion32, upgradeFromVersion33, upgradeFromVersion34, upgradeFromVersion35,
    upgradeFromVersion36, upgradeFromVersion37, upgradeFromVersion38,
};

bool isIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The error that replaces a database-library failure of a step. The texts differ between the
// steps of different releases of the client, and log readers search for them.
GeneralDatabaseError stepFailure(unsigned fromVersion, const Poco::Exception& cause) {
  if (fromVersion == 1) return GeneralDatabaseError("Upgrading TavrelDB from V1 failed", cause);
  if (fromVersion >= 22 && fromVersion <= 24) {
    return GeneralDatabaseError(fmt::format("Upgrading TavrelDB from V{} failed. Error {}", fromVersion, cause.what()));
  }
  if (fromVersion >= 25 && fromVersion <= 30) {
    return GeneralDatabaseError(
        fmt::format("Upgrading TavrelDB from V{} failed. Error: {}", fromVersion, cause.what()));
  }
  return GeneralDatabaseError(fmt::format("Upgrading TavrelDB from V{} failed.", fromVersion), cause);
}

}  // namespace

void runUpgradeStep(unsigned fromVersion, DatabaseSession& session) {
  const StepStatements statements = stepStatements.at(fromVersion - 1);
  if (fromVersion == 6) return statements(session);
  try {
    statements(session);
  } catch (const Poco::Exception& error) {
    throw stepFailure(fromVersion, error);
  }
}

bool upgradeStepDisablesForeignKeys(unsigned fromVersion) {
  switch (fromVersion) {
    case 2:
    case 9:
    case 10:
    case 12:
    case 13:
    case 15:
    case 16:
    case 22:
    case 25:
    case 26:
      return true;
    default:
      return false;
  }
}

unsigned upgradeTavrelDb(unsigned version, DatabaseSession& session) {
  return fundamentals::upgrade<1, currentTavrelDbSchema, TavrelDbUpgrader>(version, std::ref(session));
}

bool manifestsTableExists(DatabaseSession& session) {
  try {
    return sql_fundamentals::tableExists(session, "Manifests");
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("TavrelDbSql: Checking Manifests table existence failed.", error);
  }
}

void executeAll(DatabaseSession& session, std::initializer_list<std::string_view> statements) {
  for (const std::string_view statement : statements) {
    sql_fundamentals::WriteStatement(session) << std::string(statement), now;
  }
}

std::string renamedForm(std::string_view createSql, TableRenames renames) {
  std::string form(createSql);
  for (const auto& [from, to] : renames) {
    for (const std::string_view prefix : {"TABLE ", "REFERENCES "}) {
      const std::string target = std::string(prefix) + std::string(from) + " (";
      const std::string replacement = std::string(prefix) + std::string(to) + " (";
      for (auto at = form.find(target); at != std::string::npos; at = form.find(target, at + replacement.size())) {
        form.replace(at, target.size(), replacement);
      }
    }
  }
  return form;
}

std::string withoutColumn(std::string_view createSql, std::string_view column) {
  std::string form(createSql);
  const std::string line = "\n  " + std::string(column) + " ";
  const auto at = form.find(line);
  if (at == std::string::npos) throw std::logic_error("No column " + std::string(column) + " in " + form);
  form.erase(at, form.find('\n', at + 1) - at);
  return form;
}

std::string withName(std::string_view sql, std::string_view from, std::string_view to) {
  if (from.empty()) throw std::logic_error("An empty name cannot be replaced.");
  std::string result;
  std::size_t position = 0;
  while (position < sql.size()) {
    const auto at = sql.find(from, position);
    if (at == std::string_view::npos) break;
    const bool startsWord = at == 0 || !isIdentifierCharacter(sql[at - 1]);
    const auto end = at + from.size();
    const bool endsWord = end == sql.size() || !isIdentifierCharacter(sql[end]);
    result.append(sql.substr(position, at - position));
    result.append(startsWord && endsWord ? to : from);
    position = end;
  }
  result.append(sql.substr(position));
  return result;
}

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
