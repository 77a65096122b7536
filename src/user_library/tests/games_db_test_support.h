#pragma once
// The process-wide games-database release cache, as the client registers it, for tests that
// read releases by key through `GamesDbApi`.
//
//   resetReleaseCache(*manager_);                       // in the fixture's constructor
//   ~Fixture() { backend_apis::CachedItemsProviders::instance().removeAll(); }

namespace tavrel::http {
class HttpClientManager;
}

namespace tavrel::user_library::testing_support {

// A fresh, empty cache that asks the test backend through `manager` in the neutral language.
void resetReleaseCache(http::HttpClientManager& manager);

}  // namespace tavrel::user_library::testing_support
