#include "experiments/experiment.h"

#include <ostream>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Row.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::experiments {

namespace {

using error_handling::TracedError;
using namespace Poco::Data::Keywords;

}  // namespace

Experiment::Experiment(ExperimentId id, std::uint64_t variantCount, fundamentals::Optional<std::uint64_t> finalVariant)
    : id_(std::move(id)), variantCount_(variantCount), finalVariant_(finalVariant) {
  if (variantCount_ < minimumVariantCount) {
    throw TracedError(
        fmt::format("Experiment variant count is below the minimum: {} < {}", variantCount_, minimumVariantCount));
  }
  if (finalVariant_ && *finalVariant_ >= variantCount_) {
    throw TracedError(fmt::format("The final experiment variant is greater or equal to the variant count: {} >= {}",
                                  *finalVariant_, variantCount_));
  }
}

std::pair<DatabaseOperationResult, std::string> Experiment::retrieve(DatabaseSession& session) {
  sql_fundamentals::ReadStatement statement(session);
  statement >> "SELECT id, variantCount, finalVariant FROM Experiments WHERE id = :id", bind(id_.str()), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity, fmt::format("Experiment with ID '{}' was not found", id_)};
  }
  Experiment stored = sql_fundamentals::EntityTrait<Experiment>::toEntity(records.row(0), session);
  id_ = std::move(stored.id_);
  variantCount_ = stored.variantCount_;
  finalVariant_ = stored.finalVariant_;
  return {DatabaseOperationResult::Retrieved, ""};
}

bool Experiment::exists(DatabaseSession& session) const {
  Poco::UInt64 count = 0;
  sql_fundamentals::ReadStatement(session) >> "SELECT COUNT(*) FROM Experiments WHERE id = :id LIMIT 1",
      bind(id_.str()), into(count), now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> Experiment::store(DatabaseSession& session) const {
  const bool existed = exists(session);
  if (existed) {
    Experiment stored(id_, minimumVariantCount, fundamentals::nullopt);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, ""};
  }
  sql_fundamentals::WriteStatement(session)
      << "INSERT INTO Experiments (id, variantCount, finalVariant) VALUES(:id, :variantCount, :finalVariant) ON "
         "CONFLICT (id) DO UPDATE SET variantCount = excluded.variantCount, finalVariant = excluded.finalVariant;",
      bind(id_.str()), bind(static_cast<Poco::UInt64>(variantCount_)),
      sql_fundamentals::optionals::bindNullableValue(finalVariant_, "finalVariant"), now;
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, ""};
}

void Experiment::remove(DatabaseSession& session) const {
  sql_fundamentals::WriteStatement(session) << "DELETE FROM Experiments WHERE id = :id", bind(id_.str()), now;
}

std::ostream& operator<<(std::ostream& stream, const ExperimentId& id) { return stream << id.str(); }

std::ostream& operator<<(std::ostream& stream, const Experiment& experiment) {
  return stream << internals::toText(experiment);
}

namespace internals {

std::string toText(const Experiment& experiment) {
  return fmt::format("Experiment ID='{}', variant count={}, final variant={:`none`}", experiment.id(),
                     experiment.variantCount(), experiment.finalVariant());
}

}  // namespace internals

}  // namespace tavrel::experiments

namespace tavrel::sql_fundamentals {

experiments::Experiment EntityTrait<experiments::Experiment>::toEntity(const Poco::Data::Row& row, DatabaseSession&) {
  return experiments::Experiment(experiments::ExperimentId(readColumn<std::string>(row, "id")),
                                 readColumn<std::uint64_t>(row, "variantCount"),
                                 optionals::readNullableColumn<std::uint64_t>(row, "finalVariant"));
}

}  // namespace tavrel::sql_fundamentals
