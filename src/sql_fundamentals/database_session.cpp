#include "sql_fundamentals/database_session.h"

#include <exception>
#include <random>
#include <thread>

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/SQLite/Utility.h>
#include <sqlite3.h>

#include "fundamentals/retry.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_errors.h"

namespace tavrel::sql_fundamentals {

using service_library::Logger;

namespace internals {

// What SQLite's busy callback needs; kept alive by every copy of the connection's sessions.
struct BusyHandlerContext {
  std::string name;
  std::string uri;
  std::chrono::milliseconds busyRetryTimeout;
  sqlite3* connection;
};

}  // namespace internals

namespace {

using Registry = std::multimap<std::string, std::string>;

std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

// DatabaseSession::running_: session URI -> session name.
Registry& running() {
  static Registry registry;
  return registry;
}

// Removes one registration of the session `name`; false when it holds none under `uri`.
bool unregisterRunning(const std::string& uri, const std::string& name) {
  const std::lock_guard lock(registryMutex());
  auto [first, last] = running().equal_range(uri);
  auto entry = std::find_if(first, last, [&](const auto& item) { return item.second == name; });
  if (entry == last) return false;
  running().erase(entry);
  return true;
}

// Never shrinks, so a write mutex outlives every session that uses it.
std::mutex& writeMutexFor(const std::string& uri) {
  static std::mutex mapMutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> writeGuards;
  const std::lock_guard lock(mapMutex);
  auto& mutex = writeGuards[uri];
  if (!mutex) mutex = std::make_unique<std::mutex>();
  return *mutex;
}

// One generator per thread: concurrent busy handlers never share its state.
float drawBusyNoise() {
  thread_local std::mt19937 generator{std::random_device{}()};
  thread_local std::normal_distribution<float> distribution{0.0f, 3.0f};
  return distribution(generator);
}

std::string competingSessionNames(const std::string& uri) {
  Registry snapshot;
  {
    const std::lock_guard lock(registryMutex());
    snapshot = running();
  }
  std::string names;
  const auto [first, last] = snapshot.equal_range(uri);
  for (auto entry = first; entry != last; ++entry) {
    if (!names.empty()) names += ", ";
    names += "'" + entry->second + "'";
  }
  return names;
}

int busyHandler(void* data, int count) {
  const auto& context = *static_cast<const internals::BusyHandlerContext*>(data);
  const float noise = drawBusyNoise();
  if (count % 100 == 0) {
    Logger::Debug("The session '{}' encountered a busy connection. Currently reattempted connection {} times.",
                  context.name, count);
  }
  if (count < context.busyRetryTimeout.count() / 10) {
    const auto pause = std::chrono::milliseconds{10 + static_cast<long long>(noise)};
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    return 1;
  }
  Logger::Warning("The session '{}' reached the maximum number of busy connection reattempts. Running Sessions: {}",
                  context.name, competingSessionNames(context.uri));
  return 0;
}

Poco::Data::Session openConnection(const std::string& name, const std::string& path) {
  static std::once_flag registration;
  std::call_once(registration, [] { Poco::Data::SQLite::Connector::registerConnector(); });
  try {
    return Poco::Data::Session("SQLite", path, 60);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to connect to database '" + path + "' for '" + name + "'.", error);
  }
}

std::shared_ptr<internals::BusyHandlerContext> installBusyHandler(Poco::Data::Session& session, const std::string& name,
                                                                  const std::string& path,
                                                                  std::chrono::milliseconds timeout) {
  sqlite3* connection = nullptr;
  try {
    connection = Poco::Data::SQLite::Utility::dbHandle(session);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to connect to database '" + path + "' for '" + name + "'.", error);
  }
  auto context = std::make_shared<internals::BusyHandlerContext>(
      internals::BusyHandlerContext{name, session.uri(), timeout, connection});
  if (const int code = sqlite3_busy_handler(connection, &busyHandler, context.get()); code != SQLITE_OK) {
    throw GeneralDatabaseError("Failed to set the SQLite busy handler. Error Code: " + std::to_string(code));
  }
  return context;
}

}  // namespace

DatabaseSession::DatabaseSession(std::string name, const std::string& path, std::chrono::milliseconds busyRetryTimeout)
    : Poco::Data::Session(openConnection(name, path)),
      name_(std::move(name)),
      writeLock_(writeMutexFor(uri()), std::defer_lock),
      busyRetryTimeout_(busyRetryTimeout),
      busyContext_(installBusyHandler(*this, name_, path, busyRetryTimeout)) {
  registerRunning();
}

DatabaseSession::DatabaseSession(const DatabaseSession& other)
    : Poco::Data::Session(other),
      name_(other.name_),
      errorType_(other.errorType_),
      errorMessage_(other.errorMessage_),
      writeLock_(writeMutexFor(uri()), std::defer_lock),
      busyRetryTimeout_(other.busyRetryTimeout_),
      busyContext_(other.busyContext_) {
  registerRunning();
}

DatabaseSession& DatabaseSession::operator=(const DatabaseSession& other) {
  if (this == &other) return *this;
  releaseBusyHandler();
  if (!unregisterRunning(uri(), name_)) Logger::Warning("Failed to remove session '{}' during assignment.", name_);
  Poco::Data::Session::operator=(other);
  name_ = other.name_;
  errorType_ = other.errorType_;
  errorMessage_ = other.errorMessage_;
  busyContext_ = other.busyContext_;
  std::unique_lock<std::mutex> newLock(writeMutexFor(uri()), std::defer_lock);
  if (writeLock_.owns_lock()) writeLock_.unlock();
  writeLock_ = std::move(newLock);
  registerRunning();
  busyRetryTimeout_ = other.busyRetryTimeout_;
  return *this;
}

DatabaseSession::~DatabaseSession() {
  try {
    if (isFailure(errorType_)) {
      Logger::Error("Tavrel DB session '{}' is being destroyed without consuming the error: {} ({}).", name_,
                    errorType_, errorMessage_);
    }
    if (!unregisterRunning(uri(), name_)) Logger::Warning("Failed to remove finished session '{}'.", name_);
    if (writeLock_.owns_lock()) writeLock_.unlock();
    releaseBusyHandler();
  } catch (...) {
    // A destructor lets nothing escape; the connection still closes with its last copy.
  }
}

// The last session of a connection takes its handler context along; plain library copies
// that may outlive it must not call into freed memory. A closed connection is freed already.
void DatabaseSession::releaseBusyHandler() {
  if (busyContext_.use_count() == 1 && isConnected()) sqlite3_busy_handler(busyContext_->connection, nullptr, nullptr);
}

void DatabaseSession::registerRunning() {
  const std::lock_guard lock(registryMutex());
  running().emplace(uri(), name_);
}

void DatabaseSession::reset() {
  errorType_ = DatabaseOperationResult::None;
  errorMessage_.clear();
}

DatabaseSession::operator bool() const { return isSuccess(errorType_); }

void DatabaseSession::lockWrite() {
  if (writeLock_.owns_lock()) throw GeneralDatabaseError(fmt::format("Session '{}' is already locked!", name_));
  if (isTransaction()) {
    commit();
    writeLock_.lock();
    begin();
  } else {
    writeLock_.lock();
  }
  exceptionsWhenLocked_ = std::uncaught_exceptions();
}

void DatabaseSession::unlockWrite() {
  if (!writeLock_.owns_lock()) throw GeneralDatabaseError(fmt::format("Session '{}' is already unlocked!", name_));
  if (isTransaction()) {
    if (std::uncaught_exceptions() > exceptionsWhenLocked_) {
      Logger::Warning("Rolling back the open transaction of session '{}' as an error ends its write lock.", name_);
      rollback();
    } else {
      commit();
    }
    writeLock_.unlock();
    begin();
  } else {
    writeLock_.unlock();
  }
}

std::multimap<std::string, std::string> DatabaseSession::runningSessions() {
  const std::lock_guard lock(registryMutex());
  return running();
}

Poco::Data::Statement DatabaseSession::operator<<(const std::string& sql) {
  return Poco::Data::Session::operator<<(sql);
}

Poco::Data::Statement DatabaseSession::operator<<(const char* sql) { return Poco::Data::Session::operator<<(sql); }

void DatabaseSession::insertNonEntity(const std::function<void()>& insertion) {
  fundamentals::retry<void, Poco::Data::SQLite::DBLockedException>("Non-entity Stream Insertion: " + name_, 5, [&] {
    bool tookLock = false;
    const fundamentals::ScopeExecutor release("Releasing Non-Entity Write Lock for session " + name_, [&] {
      if (isWriteLocked() && tookLock) {
        unlockWrite();
        Logger::Debug("Released non-entity write lock for session '{}'.", name_);
      }
    });
    if (!isWriteLocked()) {
      Logger::Debug("Locking non-entity write statement guard for '{}'.", name_);
      lockWrite();
      tookLock = true;
    }
    insertion();
  });
}

void DatabaseSession::extractNonEntity(const std::function<void()>& extraction) {
  fundamentals::retry<void, Poco::Data::SQLite::DBLockedException>("Non-entity Stream Extraction: " + name_, 5,
                                                                   extraction);
}

namespace {

std::function<void()> lockAndPrepareRelease(DatabaseSession& session, const char* purpose) {
  auto release = [&session, purpose] {
    session.unlockWrite();
    Logger::ChannelInfo(databaseChannel, "Released {} write lock for session '{}'.", purpose, session.name());
  };
  Logger::ChannelInfo(databaseChannel, "Taking {} write lock for session '{}'.", purpose, session.name());
  session.lockWrite();
  return release;
}

}  // namespace

// The lock is taken before the clean-up exists, so a refused lock never releases the holder's.
DatabaseSessionLockGuard::DatabaseSessionLockGuard(std::string name, DatabaseSession& session, const char* purpose)
    : ScopeExecutor(std::move(name), lockAndPrepareRelease(session, purpose)) {}

fundamentals::Optional<DatabaseSessionLockGuard> DatabaseSessionLockGuard::lockIfUnlocked(std::string name,
                                                                                          DatabaseSession& session,
                                                                                          const char* purpose) {
  if (session.isWriteLocked()) return fundamentals::nullopt;
  return fundamentals::Optional<DatabaseSessionLockGuard>(std::in_place, std::move(name), session, purpose);
}

}  // namespace tavrel::sql_fundamentals
