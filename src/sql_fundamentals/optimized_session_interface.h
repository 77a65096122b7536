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

}  // namespace tavrel::sql_fundamentals
