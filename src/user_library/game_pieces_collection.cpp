#include "user_library/game_pieces_collection.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "analytics/analytics.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::user_library::internals {

using PlatformProcessor = GamePiecesCollection::GamePiecesOfPlatformProcessor;

PlatformProcessor::GamePiecesOfPlatformProcessor(GamePiecesCollection& collection,
                                                 fundamentals::SupportedPlatform platform)
    : collection_(collection), platform_(std::move(platform)) {}

void PlatformProcessor::foreachPiece(const fundamentals::AbortSignal& abort, const Visitor& visit) {
  for (auto& [type, ofType] : collection_.mutablePieces()) {
    if (abort) return;
    for (auto& [key, piece] : ofType) {
      if (abort) return;
      if (key.platform() == platform_) visit(piece);
    }
  }
}

void PlatformProcessor::foreachPiece(const fundamentals::AbortSignal& abort, const ConstVisitor& visit) const {
  for (const auto& [type, ofType] : collection_.pieces()) {
    if (abort) return;
    for (const auto& [key, piece] : ofType) {
      if (abort) return;
      if (key.platform() == platform_) visit(piece);
    }
  }
}

bool PlatformProcessor::anyPiece(const Predicate& predicate) const {
  for (const auto& [type, ofType] : collection_.pieces()) {
    for (const auto& [key, piece] : ofType) {
      if (key.platform() == platform_ && predicate(piece)) return true;
    }
  }
  return false;
}

GamePiecesCollection PlatformProcessor::extract(const Predicate& predicate) const {
  GamePiecesCollection result;
  auto& all = collection_.mutablePieces();
  for (auto type = all.begin(); type != all.end();) {
    auto& ofType = type->second;
    for (auto piece = ofType.begin(); piece != ofType.end();) {
      if (piece->first.platform() == platform_ && predicate(piece->second)) {
        result.add(std::move(piece->second));
        piece = ofType.erase(piece);
      } else {
        ++piece;
      }
    }
    type = ofType.empty() ? all.erase(type) : std::next(type);
  }
  return result;
}

GamePiecesCollection PlatformProcessor::extract() const {
  return extract([](const PiecePointer&) { return true; });
}

std::unordered_map<fundamentals::SupportedPlatform, PlatformProcessor> GamePiecesCollection::allPlatformProcessors() {
  std::set<fundamentals::SupportedPlatform> platforms;
  std::as_const(*this).foreachPiece(
      fundamentals::AbortSignal::nonAbortable_,
      ConstVisitor([&](const PiecePointer& piece) { platforms.insert(piece->key.platform()); }));
  std::unordered_map<fundamentals::SupportedPlatform, PlatformProcessor> processors;
  for (const auto& platform : platforms) processors.emplace(platform, PlatformProcessor(*this, platform));
  return processors;
}

void stringifyCollection(const GamePiecesCollection& pieces, std::stringstream& stream) {
  bool first = true;
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      GamePiecesCollection::ConstVisitor([&](const std::unique_ptr<GamePiece>& piece) {
                        if (!first) stream << ", ";
                        stream << toText(piece->fullId());
                        first = false;
                      }));
}

void recordPieceProcessingTime(const GamePiece& piece, const std::string& outcome) {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  const std::int64_t ageMs =
      (now.time_since_epoch().count() - piece.creationTime.time_since_epoch().count() * 1'000'000) / 1000;
  analytics::registerSample("gamePieceProcessingTime", ageMs,
                            {{"grk", piece.key.str()},
                             {"type", piece.identifier()},
                             {"source", fmt::format("{}", piece.source)},
                             {"outcome", outcome},
                             {"isSynthesized", piece.isSynthesized ? "true" : "false"},
                             {"dataId", std::to_string(piece.dataId)},
                             {"creationTime", fundamentals::string_algorithms::toString(piece.creationTime)}});
}

void logDiscardedPiecesAnalytics(const GamePiecesCollection& pieces) {
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      GamePiecesCollection::ConstVisitor([](const std::unique_ptr<GamePiece>& piece) {
                        recordPieceProcessingTime(*piece, "discard");
                      }));
}

}  // namespace tavrel::user_library::internals
