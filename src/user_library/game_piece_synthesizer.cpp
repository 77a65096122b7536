#include "user_library/game_piece_synthesizer.h"

#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"
#include "user_library/game_piece.h"
#include "user_library/game_piece_factory.h"
#include "user_library/game_piece_pullers.h"
#include "user_library/game_pieces_collection.h"

namespace tavrel::user_library::internals {

namespace {
constexpr std::string_view synthesizerLogChannel = "GamePieces";
}

GamePieceSynthesizer::GamePieceSynthesizer(SynthesizedPiecesTable table, GamePieceFactory& factory)
    : table_(std::move(table)), factory_(factory) {
  verify();
}

void GamePieceSynthesizer::verify() const {
  std::unordered_map<std::string, std::type_index> firstSynthesizer;
  bool failed = false;
  for (const auto& [puller, names] : table_) {
    for (const auto& name : names) {
      const auto [first, added] = firstSynthesizer.try_emplace(name, puller);
      if (added) continue;
      service_library::Logger::Error("Puller '{}' synthesizes '{}' which is already synthesized by '{}'.",
                                     pullerTypeName(puller), name, pullerTypeName(first->second));
      failed = true;
    }
  }
  if (failed) throw error_handling::TracedError("GamePieceSynthesizer failed verification.");
}

void GamePieceSynthesizer::synthesizeGamePieces(const std::type_index& puller, const fundamentals::GameReleaseKey& key,
                                                data_pieces::DataPieceQuerySource source,
                                                GamePiecesCollection& pieces) {
  const auto names = table_.find(puller);
  if (names == table_.end()) {
    throw error_handling::TracedError(fmt::format(
        "Trying to synthesize pieces for puller '{}' but it has no pieces to synthesize.", pullerTypeName(puller)));
  }
  std::vector<std::string> synthesized;
  std::vector<std::string> skipped;
  for (const auto& name : names->second) {
    if (pieces.pieces().contains(name)) {
      skipped.push_back(name);
      continue;
    }
    synthesized.push_back(name);
    pieces.add(synthesize(name, key, source));
  }
  if (!service_library::Logger::IsChannelEnabled(synthesizerLogChannel)) return;
  const auto sourceName = fundamentals::enum_traits::formatName(source);
  service_library::Logger::ChannelDebug(synthesizerLogChannel, "Synthesizing '{}' for '{}'. Source: {}.",
                                        fundamentals::string_algorithms::join(synthesized, ", "), key, sourceName);
  if (!skipped.empty()) {
    service_library::Logger::ChannelDebug(
        synthesizerLogChannel, "Skipping synthesizing '{}' for '{}' because it has already been requested. Source: {}.",
        fundamentals::string_algorithms::join(skipped, ", "), key, sourceName);
  }
}

std::unique_ptr<GamePiece> GamePieceSynthesizer::synthesize(const std::string& type,
                                                            const fundamentals::GameReleaseKey& key,
                                                            data_pieces::DataPieceQuerySource source) {
  auto piece = factory_.createEmpty(type, key);
  piece->source = source;
  piece->isSynthesized = true;
  return piece;
}

}  // namespace tavrel::user_library::internals
