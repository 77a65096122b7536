#include "user_library/games_db_api.h"

#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <QByteArray>

#include "backend_apis/games_db_requests.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "http/http_request.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"
#include "service_library/logger.h"

namespace tavrel::user_library {

namespace {

// The body of a 200 answer, five attempts.
QByteArray gamesDbBody(http::AuthenticatedRequestSender& sender, http::HttpRequest request,
                       const fundamentals::AbortSignal& abortSignal, const fundamentals::PauseSignal& pauseSignal,
                       const std::string& description) {
  return http::synchronous_request::makeRequestExpectHttpOk(sender, request, http::RetryPolicy::FiveAttempts,
                                                            abortSignal, pauseSignal, description);
}

Poco::SharedPtr<Poco::JSON::Object> gamesDbObject(const QByteArray& body, const std::string& path) {
  Poco::SharedPtr<Poco::JSON::Object> object;
  bool parsed = false;
  try {
    parsed = json::Serializer::DeserializeFromBuffer(object, body);
  } catch (const std::exception&) {
    parsed = false;
  }
  if (!parsed || !object)
    throw error_handling::TracedError(fmt::format("Failed game data from games db resource '{}' as a JSON.", path));
  return object;
}

std::string statusText(const http::UnexpectedHttpStatus& error) {
  return error.status ? fmt::format("{}", static_cast<int>(*error.status)) : std::string("No");
}

}  // namespace

std::vector<games_db::GamesDbGame> GamesDbApi::fetchGamesDataByQuery(const fundamentals::AbortSignal& abortSignal,
                                                                     const fundamentals::PauseSignal& pauseSignal,
                                                                     const std::string& title,
                                                                     const fundamentals::language::Language& language) {
  if (abortSignal) return {};
  auto request = backend_apis::http_request::createGetGameIdsRequest(title);
  QByteArray body;
  try {
    body = gamesDbBody(*sender_, request, abortSignal, pauseSignal,
                       fmt::format("get {} list of matching ids", request.path.toStdString()));
  } catch (const http::UnexpectedHttpStatus& error) {
    if (error.status != http::HttpStatusCode::BadRequest) throw;
    service_library::Logger::Warning("400 Bad request response from GamesDB title search. Queried title: '{}'", title);
    return {};
  }
  Poco::SharedPtr<Poco::JSON::Object> object;
  try {
    if (!json::Serializer::DeserializeFromBuffer(object, body) || !object) {
      throw error_handling::TracedError(fmt::format("Failed to deserialize game data for query '{}'.", title));
    }
  } catch (const error_handling::TracedError&) {
    throw;
  } catch (const std::exception& error) {
    throw error_handling::TracedError(
        fmt::format("Failed to deserialize game data for query '{}'. Error: {}", title, error.what()));
  }
  const auto items = object->getArray("items");
  if (!items) throw error_handling::TracedError("JSON property 'items' is not an array!");
  std::vector<games_db::GamesDbGame> games;
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto element = items->getObject(static_cast<unsigned int>(index));
    if (!element)
      throw error_handling::TracedError(fmt::format("Item {} of the title search answer is not a JSON object.", index));
    games.push_back(games_db::GamesDbGame::fromJson({}, *element, language, abortSignal, pauseSignal));
  }
  return games;
}

GamesDbApi::GamesById GamesDbApi::fetchGamesDataByIds(const fundamentals::AbortSignal& abortSignal,
                                                      const fundamentals::PauseSignal& pauseSignal,
                                                      const std::vector<games_db_data::GameId>& ids,
                                                      const fundamentals::language::Language& language) {
  GamesById games;
  for (const auto& id : ids) {
    fundamentals::Optional<games_db::GamesDbGame> game;
    try {
      auto request = backend_apis::http_request::createGetGamesDbForGameRequest(id);
      const auto body =
          gamesDbBody(*sender_, request, abortSignal, pauseSignal, fmt::format("get data for game '{}'", id));
      const auto object = gamesDbObject(body, request.path.toStdString());
      game = games_db::GamesDbGame::fromJson({}, *object, language, abortSignal, pauseSignal);
    } catch (const http::UnexpectedHttpStatus& error) {
      service_library::Logger::Warning("{} response retrieved when getting data for the game '{}'.", statusText(error),
                                       id);
    } catch (const error_handling::TracedError& error) {
      service_library::Logger::Warning(
          "There was a problem while parsing game response from GamesDB for the game '{}'. Message: {}.", id,
          error.message());
    }
    games.try_emplace(id, std::move(game));
  }
  return games;
}

games_db::GamesDbRelease GamesDbApi::fetchReleaseData(const fundamentals::GameReleaseKey& key,
                                                      const fundamentals::AbortSignal& abortSignal,
                                                      const fundamentals::PauseSignal& pauseSignal,
                                                      backend_apis::CachedItemsPolicy policy) {
  return games_db::gamesDbReleaseCachedItemProvider().item(key, abortSignal, pauseSignal, policy);
}

fundamentals::Optional<games_db::GamesDbRelease> GamesDbApi::fetchReleaseData(
    const games_db_data::ReleaseId& releaseId, const fundamentals::language::Language& language,
    const fundamentals::AbortSignal& abortSignal, const fundamentals::PauseSignal& pauseSignal) {
  try {
    auto request = backend_apis::http_request::createGetGamesDbForReleaseRequest(releaseId, fundamentals::nullopt);
    const auto body =
        gamesDbBody(*sender_, request, abortSignal, pauseSignal, fmt::format("get data for release '{}'", releaseId));
    const auto object = gamesDbObject(body, request.path.toStdString());
    auto release = games_db::GamesDbRelease::fromJson({}, *object, language, abortSignal, pauseSignal);
    games_db::gamesDbReleaseCachedItemProvider().cacheItem(release.gameReleaseKey(), release);
    return release;
  } catch (const http::UnexpectedHttpStatus& error) {
    service_library::Logger::Warning("{} response retrieved when getting data for the game '{}'.", statusText(error),
                                     releaseId);
  } catch (const error_handling::TracedError& error) {
    service_library::Logger::Warning(
        "There was a problem while parsing release response from Games DB for the game '{}'. Message: {}.", releaseId,
        error.message());
  }
  return fundamentals::nullopt;
}

}  // namespace tavrel::user_library
