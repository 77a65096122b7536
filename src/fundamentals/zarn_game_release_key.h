#pragma once
// A release key that must name a release of the store itself ("zarn"): a key of another
// platform is refused where the value is made, as a broken rule of the program.
//
//   void forget(ZarnGameReleaseKey base);
//   forget(GameReleaseKey(ProductId("42")));   // fine
//   forget("steam_730"_grk);                   // throws UndefinedBehaviorError

#include "fundamentals/constrained_value.h"
#include "fundamentals/game_release_key.h"

namespace tavrel::fundamentals {

struct ZarnGameReleaseKeyConstraint {
  bool operator()(const GameReleaseKey& key) const { return key.platform() == known_platform::Zarn; }
  static constexpr const char* name = "store release key";
};

using ZarnGameReleaseKey = constraints::ConstrainedValue<GameReleaseKey, ZarnGameReleaseKeyConstraint>;

}  // namespace tavrel::fundamentals
