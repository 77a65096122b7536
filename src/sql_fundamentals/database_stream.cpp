#include "sql_fundamentals/database_stream.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Exception.h>
#include <Poco/String.h>

#include "fundamentals/retry.h"
#include "fundamentals/scope_timer.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::sql_fundamentals {

using service_library::Logger;

namespace internals {

std::string typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void forEachRow(DatabaseSession& session, const std::string& sql, const std::string& typeName,
                const std::function<void(const Poco::Data::Row&)>& onRow) {
  const fundamentals::ScopeTimer timer("allEntries (" + typeName + ")");
  ReadStatement statement(session);
  statement >> sql, Poco::Data::Keywords::now;
  auto records = statement.records();
  for (const auto& row : records) onRow(row);
}

}  // namespace internals

namespace {

// The unexpected-error text of a delete has no final full stop; callers may match the texts.
[[noreturn]] void throwDatabaseError(const Poco::Exception& error, const char* operation, const std::string& typeName,
                                     const char* unexpectedFinalStop = ".") {
  const std::string subject = std::string(operation) + " " + typeName;
  if (isErrorImageMalformed(error)) throw MalformedImageError("Malformed DB error while " + subject + ".", error);
  throw GeneralDatabaseError("Unexpected DB error while " + subject + unexpectedFinalStop, error);
}

// Called after the write lock is released; a failure to report never replaces the database error.
void reportAccessError(const DatabaseSession& session, const char* operation, const Poco::Exception& error) {
  try {
    if (!problem_reporter::legacy::shouldSendDbProblemReport(session.name(), error)) return;
    problem_reporter::legacy::ProblemReporter::Instance().databaseSessionAccessError(session.name(), operation,
                                                                                     error.displayText());
  } catch (const std::exception& reportError) {
    Logger::Error("Failed to report the database error of session '{}'. {}", session.name(), reportError.what());
  }
}

std::string unimplemented(const Entity& entity, const char* operation) {
  return "Entity '" + internals::typeName(typeid(entity)) + "' does not implement " + operation + ".";
}

}  // namespace

Entity::~Entity() = default;

std::pair<DatabaseOperationResult, std::string> Entity::retrieve(DatabaseSession&) {
  throw std::logic_error(unimplemented(*this, "retrieve"));
}

std::pair<DatabaseOperationResult, std::string> Entity::store(DatabaseSession&) const {
  throw std::logic_error(unimplemented(*this, "store"));
}

void Entity::remove(DatabaseSession&) const { throw std::logic_error(unimplemented(*this, "remove")); }

bool Entity::exists(DatabaseSession&) const { throw std::logic_error(unimplemented(*this, "exists")); }

void Entity::entityChanged() const {}

DatabaseStream DatabaseSession::operator<<(const Entity& entity) { return DatabaseStream(*this) << entity; }

DatabaseStream DatabaseSession::operator>>(Entity& entity) { return DatabaseStream(*this) >> entity; }

DatabaseStream DatabaseSession::operator<<(DatabaseStreamManipulator manipulator) {
  return DatabaseStream(*this) << manipulator;
}

DatabaseStream DatabaseSession::operator>>(DatabaseStreamManipulator manipulator) {
  return DatabaseStream(*this) >> manipulator;
}

DatabaseStream::DatabaseStream(DatabaseSession& session) : session_(session) {}

DatabaseStream& DatabaseStream::operator<<(const Entity& entity) & {
  storeRetrying("DatabaseStream::store " + session_.name(), entity);
  return *this;
}

DatabaseStream&& DatabaseStream::operator<<(const Entity& entity) && {
  storeRetrying("DatabaseStream::store(move) " + session_.name(), entity);
  return std::move(*this);
}

DatabaseStream& DatabaseStream::operator>>(Entity& entity) & {
  retrieveRetrying("DatabaseStream::retrieve " + session_.name(), entity);
  return *this;
}

DatabaseStream&& DatabaseStream::operator>>(Entity& entity) && {
  retrieveRetrying("DatabaseStream::retrieve(move) " + session_.name(), entity);
  return std::move(*this);
}

DatabaseStream& DatabaseStream::operator<<(DatabaseStreamManipulator manipulator) & { return manipulator(*this); }

DatabaseStream&& DatabaseStream::operator<<(DatabaseStreamManipulator manipulator) && {
  manipulator(*this);
  return std::move(*this);
}

DatabaseStream& DatabaseStream::operator>>(DatabaseStreamManipulator manipulator) & { return manipulator(*this); }

DatabaseStream&& DatabaseStream::operator>>(DatabaseStreamManipulator manipulator) && {
  manipulator(*this);
  return std::move(*this);
}

void DatabaseStream::storeRetrying(const std::string& retryName, const Entity& entity) {
  fundamentals::retry<void, Poco::Data::SQLite::DBLockedException>(retryName, 5, [&] { store(entity); });
}

void DatabaseStream::retrieveRetrying(const std::string& retryName, Entity& entity) {
  fundamentals::retry<void, Poco::Data::SQLite::DBLockedException>(retryName, 5, [&] { retrieve(entity); });
}

void DatabaseStream::addNoThrow(DatabaseOperationResult result) {
  if (isFailure(result)) noThrow_.insert(result);
}

bool DatabaseStream::shouldFailureThrow(DatabaseOperationResult result) const {
  return isFailure(result) && !noThrow_.contains(result);
}

void DatabaseStream::handleError(DatabaseOperationResult result, const std::string& message) {
  if (shouldFailureThrow(result)) throw GeneralDatabaseError(message);
  session_.errorType_ = result;
  session_.errorMessage_ = message;
}

void DatabaseStream::store(const Entity& entity) {
  try {
    const auto guard =
        DatabaseSessionLockGuard::lockIfUnlocked("Releasing Store Write Lock for session " + session_.name(), session_);
    const auto [result, message] = entity.store(session_);
    if (isFailure(result)) {
      handleError(result, message);
    } else if (isModified(result)) {
      entity.entityChanged();
    }
  } catch (const Poco::Exception& error) {
    reportAccessError(session_, "store", error);
    throwDatabaseError(error, "storing", internals::typeName(typeid(entity)));
  }
}

void DatabaseStream::retrieve(Entity& entity) {
  try {
    const auto [result, message] = entity.retrieve(session_);
    if (isFailure(result)) handleError(result, message);
  } catch (const Poco::Exception& error) {
    reportAccessError(session_, "retrieve", error);
    throwDatabaseError(error, "retrieving", internals::typeName(typeid(entity)));
  }
}

DatabaseStream& noThrowMissingEntity(DatabaseStream& stream) {
  stream.addNoThrow(DatabaseOperationResult::MissingEntity);
  return stream;
}

DatabaseStream& noThrowNoRecordsModified(DatabaseStream& stream) {
  stream.addNoThrow(DatabaseOperationResult::NoRecordsModified);
  return stream;
}

DatabaseStream& noThrowInvalidData(DatabaseStream& stream) {
  stream.addNoThrow(DatabaseOperationResult::InvalidData);
  return stream;
}

void deleteEntry(DatabaseSession& session, const Entity& entity) {
  try {
    const auto guard = DatabaseSessionLockGuard::lockIfUnlocked(
        "Releasing Delete Write Lock for session " + session.name(), session, "delete");
    entity.remove(session);
    entity.entityChanged();
  } catch (const Poco::Exception& error) {
    reportAccessError(session, "delete", error);
    throwDatabaseError(error, "deleting", internals::typeName(typeid(entity)), "");
  }
}

bool hasEntry(DatabaseSession& session, const Entity& entity) {
  try {
    return entity.exists(session);
  } catch (const Poco::Exception& error) {
    reportAccessError(session, "hasEntry", error);
    if (isErrorImageMalformed(error)) {
      Logger::ExceptionError(error, "Malformed DB error while testing for existence of '{}'.",
                             internals::typeName(typeid(entity)));
    } else {
      Logger::ExceptionError(error, "Unexpected DB error while testing for existence of '{}'.",
                             internals::typeName(typeid(entity)));
    }
    return false;
  }
}

bool isErrorImageMalformed(const Poco::Exception& error) {
  // SQLite writes the text in lower case ("database disk image is malformed").
  const auto contains = [](const std::string& text) {
    return Poco::toLower(text).find("database disk image is malformed") != std::string::npos;
  };
  return contains(error.message()) || contains(error.what());
}

}  // namespace tavrel::sql_fundamentals
