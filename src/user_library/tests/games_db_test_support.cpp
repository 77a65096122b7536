#include "user_library/tests/games_db_test_support.h"

#include <memory>

#include <Poco/JSON/Object.h>

#include "backend_apis/cached_items_providers.h"
#include "backend_apis/games_db_requests.h"
#include "fundamentals/language.h"
#include "games_db_data/games_db_release.h"
#include "http/http_client_manager.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"

namespace tavrel::user_library::testing_support {

void resetReleaseCache(http::HttpClientManager& manager) {
  auto& registry = backend_apis::CachedItemsProviders::instance();
  registry.removeAll();
  registry.initialize(backend_apis::RequestIdentifier::GamesDbReleases,
                      std::make_unique<games_db::GamesDbReleasesProvider>(
                          "GamesDbReleases", manager,
                          [](const fundamentals::GameReleaseKey& key) {
                            return backend_apis::http_request::createGetGamesDbForReleaseRequest(key,
                                                                                                 fundamentals::nullopt);
                          },
                          [](const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                             const http::HttpResponse& response) -> fundamentals::Optional<games_db::GamesDbRelease> {
                            if (!response.isSuccess()) throw http::UnexpectedHttpStatus("release", response.statusCode);
                            Poco::SharedPtr<Poco::JSON::Object> object;
                            json::Serializer::DeserializeFromBuffer(object, response.content);
                            return games_db::GamesDbRelease::fromJson(
                                {}, *object, fundamentals::language::Language::NeutralLanguage, abort, pause);
                          }));
}

}  // namespace tavrel::user_library::testing_support
