#include "user_library/game_pieces.h"

#include <ostream>
#include <unordered_set>
#include <utility>

#include "service_library/logger.h"
#include "user_library/game_pieces_collection.h"

using tavrel::service_library::Logger;

namespace tavrel::user_library::internals {

namespace {

Optional<json::Object> achievementObject(const client_base::Achievement& achievement) {
  if (!achievement.apiKey || !achievement.name) return fundamentals::nullopt;
  Optional<std::int64_t> dateUnlocked;
  if (achievement.dateUnlocked) dateUnlocked = epochSeconds(*achievement.dateUnlocked);
  return json::Object()
      .set("apiKey", *achievement.apiKey)
      .set("backendId", achievement.backendId)
      .set("dateUnlocked", dateUnlocked)
      .set("description", achievement.description)
      .set("imageLocked", achievement.imageLocked)
      .set("imageUnlocked", achievement.imageUnlocked)
      .set("isLocalized", achievement.isLocalized)
      .set("isUnlocked", achievement.isUnlocked)
      .set("isVisible", achievement.isVisible)
      .set("locale", achievement.locale.code())
      .set("name", *achievement.name)
      .set("rarity", achievement.rarity)
      .set("raritySlug", achievement.raritySlug);
}

}  // namespace

std::string MyAchievementsGamePieceValue::serialized() const {
  json::Array<json::Object> array;
  for (const auto& achievement : achievements_) {
    if (auto object = achievementObject(achievement)) {
      array.add(*object);
    } else {
      Logger::Warning("Leaving out of the achievements an achievement without API key or name ({}).",
                      achievement.identifier().value_or("<NULL>"));
    }
  }
  return json::Object().set("achievements", array).stringify();
}

void MyAchievementsGamePieceValue::mergeIntoSelf(const std::vector<client_base::Achievement>& achievements) {
  std::unordered_set<Optional<std::string>> held;
  held.reserve(achievements_.size());
  for (const auto& achievement : achievements_) held.insert(achievement.identifier());
  for (const auto& achievement : achievements) {
    if (held.count(achievement.identifier()) == 0) achievements_.push_back(achievement);
  }
}

std::string MyIsHiddenGamePieceValue::serialized() const {
  return json::Object().set("isHidden", myIsHidden_).stringify();
}

std::string MyLastPlayedDateGamePieceValue::serialized() const {
  Optional<std::int64_t> seconds;
  if (date_) seconds = epochSeconds(*date_);
  return json::Object().set("myLastPlayedDate", seconds).stringify();
}

void MyLastPlayedDateGamePieceValue::mergeIntoSelf(MyLastPlayedDateGamePieceValue&& other) {
  if (date_ || &other == this) return;
  date_ = other.date_;
  other.date_.reset();
}

std::string MyPlayTimeGamePieceValue::serialized() const {
  return json::Object().set("myPlayTime", totalPlayTime()).stringify();
}

void MyPlayTimeGamePieceValue::mergeIntoSelf(MyPlayTimeGamePieceValue&& other) {
  if (&other == this) return;
  if (playTime_ && playTime_->count() != 0) return;
  playTime_ = other.playTime_;
  other.playTime_.reset();
}

std::string MyRatingGamePieceValue::serialized() const {
  Optional<int> rating;
  if (myRating_) rating = *myRating_;
  return json::Object().set("myRating", rating).stringify();
}

bool MyAchievementsGamePiece::hasValue() const {
  return UserGamePiece::hasValue() && typedValueOf<MyAchievementsGamePieceValue>(*this).isSealed();
}

void MyAchievementsGamePiece::setValue(std::vector<client_base::Achievement> achievements) {
  storeValue(std::make_unique<MyAchievementsGamePieceValue>(std::move(achievements)));
}

void MyFriendsActivityGamePiece::setValue(const std::string& text) {
  storeValue(std::make_unique<data_pieces::UniversalPieceValue>(text));
}

void MyIsHiddenGamePiece::setValue(Optional<bool> isHidden) {
  storeValue(std::make_unique<MyIsHiddenGamePieceValue>(isHidden));
}

void MyLastPlayedDateGamePiece::setValue(MyLastPlayedDateGamePieceValue value) {
  if (!data_pieces::AbstractDataPiece::hasValue()) {
    storeValue(std::make_unique<MyLastPlayedDateGamePieceValue>(std::move(value)));
  } else {
    typedValueOf<MyLastPlayedDateGamePieceValue>(*this).mergeIntoSelf(std::move(value));
  }
}

void MyPlayTimeGamePiece::setValue(MyPlayTimeGamePieceValue value) {
  if (!data_pieces::AbstractDataPiece::hasValue()) {
    storeValue(std::make_unique<MyPlayTimeGamePieceValue>(std::move(value)));
  } else {
    typedValueOf<MyPlayTimeGamePieceValue>(*this).mergeIntoSelf(std::move(value));
  }
}

void MyRatingGamePiece::setValue(Optional<unsigned char> rating) {
  storeValue(std::make_unique<MyRatingGamePieceValue>(rating));
}

void NullifyGamePiecesVisitor::visit(MyPlayTimeGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(MyPlayTimeGamePieceValue(fundamentals::nullopt));
}

void NullifyGamePiecesVisitor::visit(MyLastPlayedDateGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(MyLastPlayedDateGamePieceValue(fundamentals::nullopt));
}

void NullifyGamePiecesVisitor::visit(MyAchievementsGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue({});
  piece.mutableValue().seal();
}

void NullifyGamePiecesVisitor::visit(MyFriendsActivityGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue("");
}

void NullifyGamePiecesVisitor::visit(MyAchievementsCountGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(fundamentals::nullopt, fundamentals::nullopt);
}

void NullifyGamePiecesVisitor::visit(PriceGamePiece& piece) { piece.setValue(fundamentals::nullopt); }

}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {

void NullifyGamePiecesVisitor::process(const fundamentals::AbortSignal& abort, GamePiecesCollection& pieces) {
  pieces.foreachPiece(
      abort, GamePiecesCollection::Visitor([this](std::unique_ptr<GamePiece>& piece) { piece->accept(*this); }));
}

void GameTimeVisitor::visit(MyPlayTimeGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(MyPlayTimeGamePieceValue(std::exchange(playTime_, fundamentals::nullopt)));
}

void GameTouchVisitor::visit(MyLastPlayedDateGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(MyLastPlayedDateGamePieceValue(std::exchange(date_, fundamentals::nullopt)));
}

void AchievementsVisitor::visit(MyAchievementsGamePiece& piece) {
  piece.setUserId(userId_);
  piece.setValue(std::move(achievements_));
  achievements_.clear();
  if (!leaveOpen_) piece.mutableValue().seal();
}

}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {

void GamePiecesPusherVisitor::visit(MetaGamePiece& piece) {
  piece.setUserId(userId_);
  const auto& meta = *piece.value();
  // Only what the piece holds: an absent list or date stays unchanged.
  if (meta.developers()) information_.developers.set(meta.developers());
  if (meta.publishers()) information_.publishers.set(meta.publishers());
  if (meta.themes()) information_.themes.set(meta.themes());
  if (meta.genres()) information_.genres.set(meta.genres());
  if (meta.firstReleaseDate()) information_.releaseDate.set(meta.firstReleaseDate());
}

void GamePiecesPusherVisitor::visit(MyIsHiddenGamePiece& piece) {
  piece.setUserId(userId_);
  information_.hidden.set(piece.value()->myIsHidden());
}

void GamePiecesPusherVisitor::visit(MyRatingGamePiece& piece) {
  piece.setUserId(userId_);
  information_.rating.set(piece.value()->myRating());
}

void GamePiecesPusherVisitor::visit(MyTagsGamePiece& piece) {
  piece.setUserId(userId_);
  information_.tags.set(piece.value()->tags());
}

void GamePiecesPusherVisitor::visit(SortingTitleGamePiece& piece) {
  piece.setUserId(userId_);
  information_.sortingTitle.set(piece.value()->title());
}

void GamePiecesPusherVisitor::visit(SummaryGamePiece& piece) {
  piece.setUserId(userId_);
  information_.summary.set(piece.value()->summary());
}

void GamePiecesPusherVisitor::visit(TitleGamePiece& piece) {
  piece.setUserId(userId_);
  information_.title.set(piece.value()->title());
}

}  // namespace tavrel::user_library::internals
