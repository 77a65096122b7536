#pragma once
// `ReleaseKeyTranslator` maps a release key of any platform to the store's own release keys of
// the same game, as the games database relates them. A store key answers itself first, then the
// game's other store releases. Answers are remembered for the translator's lifetime; the
// translator is not guarded, so a caller sharing one between threads guards it.
//
//   ReleaseKeyTranslator translator(sender);
//   const auto keys = translator.translate(abort, pause, "steam_730"_grk);  // blocks: worker threads

#include <map>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "user_library/games_db_api.h"

namespace tavrel::user_library {

class ReleaseKeyTranslator {
public:
  explicit ReleaseKeyTranslator(http::AuthenticatedRequestSender& sender) : gamesDb_(sender) {}

  // Empty and not remembered when aborted before the read; a failed read throws and is not
  // remembered either.
  std::vector<fundamentals::GameReleaseKey> translate(const fundamentals::AbortSignal& abortSignal,
                                                      const fundamentals::PauseSignal& pauseSignal,
                                                      const fundamentals::GameReleaseKey& key);

private:
  GamesDbApi gamesDb_;
  std::map<fundamentals::GameReleaseKey, std::vector<fundamentals::GameReleaseKey>> cache_;
};

}  // namespace tavrel::user_library
