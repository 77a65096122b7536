#include "experiments/user_experiment.h"

#include <ostream>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Row.h>
#include <QByteArray>

#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "hashing/hashing.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::experiments {

namespace {

using error_handling::TracedError;
using service_library::Logger;
using namespace Poco::Data::Keywords;

Poco::UInt64 asBound(std::uint64_t value) { return static_cast<Poco::UInt64>(value); }

}  // namespace

UserExperiment::UserExperiment(std::uint64_t userId, Experiment experiment,
                               fundamentals::Optional<std::uint64_t> assignedVariant)
    : userId_(userId), experiment_(std::move(experiment)), assignedVariant_(assignedVariant) {
  if (userId_ == 0) throw TracedError("Invalid user ID for user experiment");
}

UserExperiment UserExperiment::autoAssigned(std::uint64_t userId, const Experiment& experiment) {
  return UserExperiment(userId, experiment, userExperimentAssignment(userId, experiment));
}

UserExperiment UserExperiment::manuallyAssigned(std::uint64_t userId, const Experiment& experiment,
                                                std::uint64_t variant) {
  if (variant >= experiment.variantCount()) {
    throw TracedError(fmt::format("The manually-assigned variant ({}) must be in the range [0, {}]", variant,
                                  experiment.variantCount() - 1));
  }
  return UserExperiment(userId, experiment, variant);
}

UserExperiment UserExperiment::prototype(std::uint64_t userId, const ExperimentId& experimentId) {
  return UserExperiment(userId, Experiment(experimentId, Experiment::minimumVariantCount, fundamentals::nullopt),
                        fundamentals::nullopt);
}

fundamentals::Optional<std::uint64_t> UserExperiment::variantInForce() const {
  return experiment_.finalVariant() ? experiment_.finalVariant() : assignedVariant_;
}

std::pair<DatabaseOperationResult, std::string> UserExperiment::retrieve(DatabaseSession& session) {
  session >> experiment_;
  sql_fundamentals::ReadStatement statement(session);
  statement >> "SELECT assignedVariant FROM UserExperiments WHERE userId = :userId AND experimentId = :experimentId;",
      bind(asBound(userId_)), bind(experiment_.id().str()), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Experiment '{}' for user {} was not found", experiment_.id(), userId_)};
  }
  assignedVariant_ = sql_fundamentals::readColumn<std::uint64_t>(records.row(0), "assignedVariant");
  return {DatabaseOperationResult::Retrieved, ""};
}

bool UserExperiment::exists(DatabaseSession& session) const {
  Poco::UInt64 count = 0;
  sql_fundamentals::ReadStatement(session) >>
      "SELECT COUNT(*) FROM UserExperiments WHERE userId = :userId AND experimentId = :experimentId LIMIT 1;",
      bind(asBound(userId_)), bind(experiment_.id().str()), into(count), now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> UserExperiment::store(DatabaseSession& session) const {
  if (userId_ == 0) return {DatabaseOperationResult::InvalidData, "The user ID cannot be empty"};
  if (!assignedVariant_) return {DatabaseOperationResult::InvalidData, "The assigned variant must have a value"};
  const bool existed = exists(session);
  if (existed) {
    UserExperiment stored = prototype(userId_, experiment_.id());
    session >> stored;
    if (stored.userId_ == userId_ && stored.experiment_ == experiment_ && stored.assignedVariant_ == assignedVariant_) {
      return {DatabaseOperationResult::AlreadyUpToDate, ""};
    }
  }
  session << sql_fundamentals::UserSerialization(userId_);
  session << experiment_;
  sql_fundamentals::WriteStatement(session)
      << "INSERT INTO UserExperiments (userId, experimentId, assignedVariant) VALUES(:userId, :experimentId, "
         ":assignedVariant) ON CONFLICT (userId, experimentId) DO UPDATE SET assignedVariant = "
         "excluded.assignedVariant;",
      bind(asBound(userId_)), bind(experiment_.id().str()), bind(asBound(*assignedVariant_)), now;
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, ""};
}

void UserExperiment::remove(DatabaseSession& session) const {
  sql_fundamentals::WriteStatement(session)
      << "DELETE FROM UserExperiments WHERE userId = :userId AND experimentId = :experimentId;",
      bind(asBound(userId_)), bind(experiment_.id().str()), now;
}

std::ostream& operator<<(std::ostream& stream, const UserExperiment& userExperiment) {
  return stream << internals::toText(userExperiment);
}

namespace internals {

std::string toText(const UserExperiment& userExperiment) {
  return fmt::format("User ID='{}', variant={:`none`}, experiment=({})", userExperiment.userId(),
                     userExperiment.variantInForce(), toText(userExperiment.experiment()));
}

}  // namespace internals

std::uint64_t userExperimentAssignment(std::uint64_t userId, const Experiment& experiment) {
  if (userId == 0) throw TracedError("Cannot assign user experiment for an empty user");
  const QByteArray digest = hashing::rawMd5(fmt::format("{}_{}", userId, experiment.id().str()));
  std::uint64_t number = 0;
  for (int index = 8; index < 16; ++index) number = (number << 8) | static_cast<unsigned char>(digest[index]);
  return number % experiment.variantCount();
}

std::vector<UserExperiment> allUserExperimentsFor(DatabaseSession& session, std::uint64_t userId) {
  if (userId == 0) throw TracedError("Cannot retrieve all user experiments for an empty user");
  sql_fundamentals::ReadStatement statement(session);
  statement >>
      "SELECT e.id AS id, e.variantCount AS variantCount, e.finalVariant AS finalVariant, ue.assignedVariant "
      "AS assignedVariant FROM UserExperiments AS ue INNER JOIN Experiments AS e ON ue.experimentId = e.id "
      "WHERE ue.userId = :userId;",
      bind(asBound(userId)), now;
  auto records = statement.records();
  std::vector<UserExperiment> result;
  result.reserve(records.rowCount());
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    try {
      const auto& row = records.row(index);
      const auto experiment = sql_fundamentals::EntityTrait<Experiment>::toEntity(row, session);
      result.push_back(UserExperiment::manuallyAssigned(
          userId, experiment, sql_fundamentals::readColumn<std::uint64_t>(row, "assignedVariant")));
    } catch (const std::exception& error) {
      Logger::Error("Failed to retrieve a user experiment for user {}: {}", userId,
                    error_handling::shortErrorMessage(error));
    }
  }
  return result;
}

void insertOrUpdateAutoAssignedUserExperiments(DatabaseSession& session, std::uint64_t userId) {
  if (userId == 0) throw TracedError("Cannot insert or update user experiments for an empty user");
  Logger::Info("Inserting or updating auto-assigned experiments for user {}.", userId);
  sql_fundamentals::ReadStatement statement(session);
  statement >>
      "SELECT e.id AS id, e.variantCount AS variantCount, e.finalVariant AS finalVariant, ue.userId AS userId "
      "FROM Experiments AS e LEFT OUTER JOIN UserExperiments AS ue ON e.id = ue.experimentId AND ue.userId = "
      ":userId;",
      bind(asBound(userId)), now;
  auto records = statement.records();
  const auto guard =
      sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked("insertOrUpdateAutoAssignedUserExperiments", session);
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto experiment = sql_fundamentals::EntityTrait<Experiment>::toEntity(records.row(index), session);
    const auto userExperiment = UserExperiment::autoAssigned(userId, experiment);
    Logger::Debug("Inserting or updating user experiment: {}", internals::toText(userExperiment));
    session << userExperiment;
  }
  Logger::Info("Inserted or updated {} user experiment(s) for user {}.", records.rowCount(), userId);
}

}  // namespace tavrel::experiments
