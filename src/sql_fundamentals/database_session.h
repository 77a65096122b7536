#pragma once
// `DatabaseSession` is a named connection to one SQLite file. Every local database of the
// client is reached through one; components open their own sessions, usually one per thread.
//
// On top of the database library's session it adds a busy handler that waits with randomised
// pauses while another connection holds the file, a process-wide registry of running sessions
// (to name the competitors when a wait gives up), one in-process write mutex per database
// (`lockWrite`, `DatabaseSessionLockGuard`), and an error state in which the database streams
// leave failures the caller chose to tolerate.
//
//   DatabaseSession session("ETags", path, std::chrono::milliseconds{1000});
//   {
//     DatabaseSessionLockGuard guard("storeETags", session);
//     WriteStatement(session) << "DELETE FROM ETags;", Poco::Data::Keywords::now;
//   }
//   session >> noThrowMissingEntity >> record;   // entity operators: database_stream.h
//   if (!session) { log(session.errorMessage()); session.reset(); }
//
// Copies share one connection. The write mutex is not recursive: a thread that owns it through
// one session must not lock it through a second session on the same file.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include <Poco/Data/Session.h>

#include "fundamentals/optional.h"
#include "fundamentals/scope_executor.h"
#include "sql_fundamentals/database_operation_result.h"

namespace tavrel::fundamentals::language {
class LanguageDetail;
}

namespace tavrel::sql_fundamentals {

// Writes one row of the "Languages" table (language_rows.h); declared here so that the
// session's non-entity insertion finds it.
Poco::Data::Session& operator<<(Poco::Data::Session& session, const fundamentals::language::LanguageDetail& detail);

// Log channel of the lines about taking and releasing write locks.
inline constexpr std::string_view databaseChannel = "Database";

class Entity;
class DatabaseStream;
using DatabaseStreamManipulator = DatabaseStream& (*)(DatabaseStream&);

namespace internals {
struct BusyHandlerContext;
}  // namespace internals

class DatabaseSession : public Poco::Data::Session {
public:
  // Opens (and, when missing, creates) the database at `path`. The product database and the
  // key-value stores pass 15000 ms, the ETag caches 1000 ms.
  DatabaseSession(std::string name, const std::string& path, std::chrono::milliseconds busyRetryTimeout);
  // A copy shares the connection but never owns the write lock.
  DatabaseSession(const DatabaseSession& other);
  DatabaseSession& operator=(const DatabaseSession& other);
  ~DatabaseSession();

  const std::string& name() const { return name_; }
  DatabaseOperationResult errorType() const { return errorType_; }
  const std::string& errorMessage() const { return errorMessage_; }
  void reset();
  explicit operator bool() const;
  std::chrono::milliseconds busyRetryTimeout() const { return busyRetryTimeout_; }

  // Inside a transaction both commit it, change the lock and begin a new transaction; when
  // the lock is released because an error is leaving its scope, the transaction is rolled
  // back instead, so a failed write is never half committed.
  void lockWrite();
  void unlockWrite();
  // Only about this object; says nothing of other sessions on the same file.
  bool isWriteLocked() const { return writeLock_.owns_lock(); }

  // Session URI -> session name of every live session of the process.
  static std::multimap<std::string, std::string> runningSessions();

  // Entities and stream manipulators (defined with `DatabaseStream`).
  DatabaseStream operator<<(const Entity& entity);
  DatabaseStream operator>>(Entity& entity);
  DatabaseStream operator<<(DatabaseStreamManipulator manipulator);
  DatabaseStream operator>>(DatabaseStreamManipulator manipulator);

  // SQL text starts a statement of the library, as on its own session:
  // `session << "DELETE FROM Users;", now;`.
  Poco::Data::Statement operator<<(const std::string& sql);
  Poco::Data::Statement operator<<(const char* sql);

  // A value that is not an entity but has an insertion operator onto the library's session.
  // Takes the write lock for the attempt when this session does not own it; retries while
  // the database is locked.
  template <typename T>
  requires(!std::is_base_of_v<Entity, T> && !std::is_function_v<T> &&
           !std::is_convertible_v<const T&, std::string>) DatabaseSession&
  operator<<(const T& value) {
    insertNonEntity([&] { static_cast<Poco::Data::Session&>(*this) << value; });
    return *this;
  }

  template <typename T>
  requires(!std::is_base_of_v<Entity, T> && !std::is_function_v<T>) DatabaseSession& operator>>(T& value) {
    extractNonEntity([&] { static_cast<Poco::Data::Session&>(*this) >> value; });
    return *this;
  }

private:
  friend class DatabaseStream;  // leaves tolerated failures in the error state

  void registerRunning();
  void releaseBusyHandler();
  void insertNonEntity(const std::function<void()>& insertion);
  void extractNonEntity(const std::function<void()>& extraction);

  std::string name_;
  DatabaseOperationResult errorType_ = DatabaseOperationResult::None;
  std::string errorMessage_;
  std::unique_lock<std::mutex> writeLock_;
  // Errors in flight when the lock was taken; more at release means an error is unwinding.
  int exceptionsWhenLocked_ = 0;
  std::chrono::milliseconds busyRetryTimeout_;
  // Shared by every copy of the connection, because SQLite calls the handler with it.
  std::shared_ptr<internals::BusyHandlerContext> busyContext_;
};

// Holds the session's write lock for its lifetime. The session must outlive the guard.
// `purpose` ("store", "delete") names the lock in the log lines about taking and releasing it.
class DatabaseSessionLockGuard : public fundamentals::ScopeExecutor {
public:
  DatabaseSessionLockGuard(std::string name, DatabaseSession& session, const char* purpose = "store");

  // Empty when the session already owns its write lock (nothing is logged then).
  static fundamentals::Optional<DatabaseSessionLockGuard> lockIfUnlocked(std::string name, DatabaseSession& session,
                                                                         const char* purpose = "store");
};

}  // namespace tavrel::sql_fundamentals
