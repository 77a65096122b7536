#pragma once
// Which piece types each game-piece puller supplies, which of them it fills as a by-product of a
// backend answer, and the four trees along which the game-pieces fillers route their pieces.
//
//   const auto& supported = supportedPiecesByPullerType().at(typeid(CatalogPuller));
//   for (const auto& [puller, follows] : requestRespondingTree(hasExternalPlatforms))
//     addPullerDependencyEntry<GamePiecesFiller>(dependencies, supportedPiecesByPullerType(), puller, follows);
//
// The tables are built once, on first use, and are read-only afterwards (any thread).

#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fundamentals/optional.h"

namespace tavrel::user_library::internals {

using SupportedPiecesTable = std::map<std::type_index, std::set<std::string>>;
using SynthesizedPiecesTable = std::unordered_map<std::type_index, std::unordered_set<std::string>>;

const SupportedPiecesTable& supportedPiecesByPullerType();
const SynthesizedPiecesTable& synthesizedPiecesByPullerType();

// One entry of a filler tree: a root entry has nothing to follow; otherwise the entry receives
// the pieces that the puller it follows could not fill.
struct PullerTreeEntry {
  std::type_index puller;
  fundamentals::Optional<std::type_index> follows;
};
using PullerTree = std::vector<PullerTreeEntry>;

// The trees hold `ExternalPlatformPiecesPuller` only with an integrations controller.
PullerTree requestRespondingTree(bool withExternalPlatforms);
PullerTree refreshRequestTree(bool withExternalPlatforms);
PullerTree cacheInvalidatingTree(bool withExternalPlatforms);
PullerTree nonGamesDbCacheInvalidatingTree(bool withExternalPlatforms);

}  // namespace tavrel::user_library::internals
