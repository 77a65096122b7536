#pragma once
// `OptimizedSessionInterface` is what every holder of an exclusively locked database session
// offers: its session, and a way to give up the holder's lock early (while the session stays
// open) and to take it again. The key-value stores, the ETag caches and the product database
// each have such a holder.
//
//   void refresh(OptimizedSessionInterface& db) {
//     read(db.session());
//     db.release();        // others may open the file while we compute
//     auto values = compute();
//     db.reacquire();
//     write(db.session(), values);
//   }

#include <mutex>
#include <string>

namespace tavrel::sql_fundamentals {

class DatabaseSession;

class OptimizedSessionInterface {
public:
  virtual ~OptimizedSessionInterface() = default;
  // Owned by the holder, open for the holder's whole life.
  virtual DatabaseSession& session() = 0;
  virtual void release() = 0;
  virtual void reacquire() = 0;
};

namespace internals {

// What a holder's `release` and `reacquire` do with its own lock; `name` labels the log lines.
void releaseHolderLock(std::unique_lock<std::mutex>& lock, const std::string& name);
// Throws `TracedError` when the lock cannot be taken.
void reacquireHolderLock(std::unique_lock<std::mutex>& lock, const std::string& name);

}  // namespace internals

}  // namespace tavrel::sql_fundamentals
