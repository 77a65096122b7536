#pragma once
// Whether process-wide caches that load themselves from the database on first use (installed
// products, user licences) are to read the database at all.
//
//   if (!SingletonDatabaseInitialisation::shouldInitialise()) return;

namespace tavrel::fundamentals {

class SingletonDatabaseInitialisation {
public:
  static bool shouldInitialise() { return shouldInitialise_; }

private:
  static constinit inline bool shouldInitialise_ = true;
};

}  // namespace tavrel::fundamentals
