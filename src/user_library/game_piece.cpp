#include "user_library/game_piece.h"

#include <ostream>

#include "fundamentals/optional_formatter.h"

namespace tavrel::user_library::internals {

std::string toText(const GamePieceFullId& id) {
  return fmt::format("GamePieceId: {{ key: '{}', type: '{}', userId: '{}' }}", id.key, id.type, id.userId);
}

std::ostream& operator<<(std::ostream& stream, const GamePieceFullId& id) { return stream << toText(id); }

GamePiece::GamePiece(fundamentals::GameReleaseKey key, std::unique_ptr<data_pieces::DataPieceValue> value)
    : DataPiece(std::move(key), std::move(value)) {}

bool GamePiece::hasValue() const {
  if (!DataPiece::hasValue()) return false;
  const auto* localized = dynamic_cast<const addons::WithLocalization*>(this);
  return localized == nullptr || localized->language != fundamentals::language::Language::UnknownLanguage;
}

GamePieceFullId GamePiece::fullId() const { return {key, identifier(), fundamentals::nullopt}; }

UserGamePiece::UserGamePiece(fundamentals::GameReleaseKey key, std::uint64_t userId,
                             std::unique_ptr<data_pieces::DataPieceValue> value)
    : GamePiece(std::move(key), std::move(value)), userId_(userId) {}

bool UserGamePiece::hasValue() const { return GamePiece::hasValue() && userId_ != 0; }

GamePieceFullId UserGamePiece::fullId() const { return {key, identifier(), userId_}; }

UnknownGamePiece::UnknownGamePiece(fundamentals::GameReleaseKey key, std::string type)
    : GamePiece(std::move(key), nullptr), type_(std::move(type)) {}

void UnknownGamePiece::accept(GamePieceVisitorInterface& visitor) { visitor.visit(*this); }

}  // namespace tavrel::user_library::internals

std::size_t std::hash<tavrel::user_library::internals::GamePieceFullId>::operator()(
    const tavrel::user_library::internals::GamePieceFullId& id) const {
  auto hash = std::hash<std::string>{}(id.key.str()) ^ std::hash<std::string>{}(id.type);
  if (id.userId) hash ^= static_cast<std::size_t>(*id.userId);
  return hash;
}
