#pragma once
// One launch of a game process, as handed to game tracking: what to start and for which release.
//
//   LaunchRequest request(action, key, "/games/x", std::nullopt, language, "Generic", "");
//   start(request.action().path, request.action().arguments, request.gameFolder());

#include <cstdint>
#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "offline_products/launch_action.h"

namespace tavrel::game_tracking {

class LaunchRequest {
public:
  LaunchRequest(offline_products::LaunchAction action, fundamentals::GameReleaseKey key, std::string gameFolder,
                fundamentals::Optional<std::uint64_t> reportNumber, fundamentals::language::Language language,
                std::string title, std::string overlayText)
      : action_(std::move(action)),
        key_(std::move(key)),
        gameFolder_(std::move(gameFolder)),
        reportNumber_(reportNumber),
        language_(std::move(language)),
        title_(std::move(title)),
        overlayText_(std::move(overlayText)) {}

  const offline_products::LaunchAction& action() const { return action_; }
  const fundamentals::GameReleaseKey& key() const { return key_; }
  // The base of relative play-task paths.
  const std::string& gameFolder() const { return gameFolder_; }
  // Passed on to the problem reports about the launch.
  const fundamentals::Optional<std::uint64_t>& reportNumber() const { return reportNumber_; }
  const fundamentals::language::Language& language() const { return language_; }
  const std::string& title() const { return title_; }
  const std::string& overlayText() const { return overlayText_; }

private:
  offline_products::LaunchAction action_;
  fundamentals::GameReleaseKey key_;
  std::string gameFolder_;
  fundamentals::Optional<std::uint64_t> reportNumber_;
  fundamentals::language::Language language_;
  std::string title_;
  std::string overlayText_;
};

}  // namespace tavrel::game_tracking
