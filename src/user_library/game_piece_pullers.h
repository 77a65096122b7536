#pragma once
// The game-piece pullers, one per source of pieces. The schedulers route pieces to them by the
// types each supports (see `supportedPiecesByPullerType`). `CachedPiecesPuller` answers from the
// piece cache of the product database; the others hand every piece back unfilled so that it moves
// on to the pullers that follow them.
//
//   DataPiecesDbAccessingPullerThread<GamePiecesPuller> thread("cached pieces", [&](auto& session, auto& abort) {
//     return std::make_unique<CachedPiecesPuller>(abort, session, environment);
//   });
//   pullerTypeName(typeid(CachedPiecesPuller));   // "CachedPiecesPuller"

#include <string>
#include <typeindex>

#include "user_library/game_pieces_pulling.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library::internals {

// Reports each request back at once, with the pieces as it found them.
class PassingGamePiecesPuller : public GamePiecesPuller {
public:
  explicit PassingGamePiecesPuller(const fundamentals::AbortSignal& abort) : abort_(abort) {}

  void setShouldSynthesizeDataPieces(bool shouldSynthesize) { shouldSynthesize_ = shouldSynthesize; }
  bool shouldSynthesizeDataPieces() const { return shouldSynthesize_; }

  void getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) override;

protected:
  const fundamentals::AbortSignal& abort_;

private:
  bool shouldSynthesize_ = false;
};

class GameReleaseKeyPiecesPuller : public PassingGamePiecesPuller {
public:
  using PassingGamePiecesPuller::PassingGamePiecesPuller;
};

#define TAVREL_DECLARE_PASSING_PULLER(Name)                                               \
  class Name : public PassingGamePiecesPuller {                                           \
  public:                                                                                 \
    Name(const fundamentals::AbortSignal& abort, PullerEnvironmentInterface& environment) \
        : PassingGamePiecesPuller(abort), environment_(environment) {}                    \
                                                                                          \
  private:                                                                                \
    [[maybe_unused]] PullerEnvironmentInterface& environment_;                            \
  };

TAVREL_DECLARE_PASSING_PULLER(AvailableOperationsPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(LocalPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(ExternalPlatformPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(MyAchievementsPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(GamePlayPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(LibraryPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(GamesDbPiecesPullerByRelease)
TAVREL_DECLARE_PASSING_PULLER(GenericGamesPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(LegacyProductDetailsPuller)
TAVREL_DECLARE_PASSING_PULLER(ProductDetailsPuller)
TAVREL_DECLARE_PASSING_PULLER(CatalogPuller)
TAVREL_DECLARE_PASSING_PULLER(AchievementStatsPuller)
TAVREL_DECLARE_PASSING_PULLER(FriendsOwningPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(NotOwnedReleasesLibraryPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(AchievementsPuller)
TAVREL_DECLARE_PASSING_PULLER(RemoteConfigPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(PluginPiecesPuller)
TAVREL_DECLARE_PASSING_PULLER(GameTouchesPuller)
TAVREL_DECLARE_PASSING_PULLER(PricesPuller)
TAVREL_DECLARE_PASSING_PULLER(ReviewPuller)

#undef TAVREL_DECLARE_PASSING_PULLER

// Fills every piece that has a row in the piece cache; the rest go back unfilled.
class CachedPiecesPuller : public PassingGamePiecesPuller {
public:
  CachedPiecesPuller(const fundamentals::AbortSignal& abort, sql_fundamentals::DatabaseSession& session,
                     PullerEnvironmentInterface& environment)
      : PassingGamePiecesPuller(abort), session_(session), environment_(environment) {}

  // Per-user pieces without a user are read for the environment's signed-in user.
  void getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) override;

private:
  sql_fundamentals::DatabaseSession& session_;
  PullerEnvironmentInterface& environment_;
};

// The class name of a puller type, for logs; a type that is no puller gives its mangled name.
std::string pullerTypeName(const std::type_index& puller);

}  // namespace tavrel::user_library::internals
