#pragma once
// Game pieces: data pieces about one game release (title, images, price, the user's play time,
// ...), possibly for one user and in one language, and the visitor through which every stage
// that fills, stores or sends them dispatches on their class.
//
//   class TitleFiller : public GamePieceVisitor {
//     void visit(TitleGamePiece& piece) override { piece.setValue(title_); }
//   };
//   TitleFiller filler;
//   filler.process(piece);                          // other classes pass through unchanged
//   fmt::format("{}", piece.fullId());             // "GamePieceId: { key: 'zarn_1', type: 'title', userId: '7' }"
//
// A per-user piece counts as empty until its user is set, a localized one until its language
// is chosen, whatever value it holds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "data_pieces/data_piece.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"

namespace tavrel::user_library::internals {

class AchievementsRankGamePiece;
class AddedToLibraryDatesGamePiece;
class AllGameReleasesGamePiece;
class AvailableFeaturesGamePiece;
class AvailableOperationsGamePiece;
class ChangelogGamePiece;
class CurrentGameSessionGamePiece;
class CurrentVersionGamePiece;
class DelayedUpdateGamePiece;
class DiskSizeGamePiece;
class DlcsGamePiece;
class ErrorsGamePiece;
class FeatureSettingsGamePiece;
class FriendsOwningGamePiece;
class GoodiesGamePiece;
class ImagesGamePiece;
class IncludedInProductsGamePiece;
class InstallationDateGamePiece;
class IsDlcGamePiece;
class IsVisibleInLibraryGamePiece;
class LocalizationsGamePiece;
class LocalStateGamePiece;
class MediaGamePiece;
class MetaGamePiece;
class MyAchievementsCountGamePiece;
class MyAchievementsGamePiece;
class MyFriendsActivityGamePiece;
class MyIsHiddenGamePiece;
class MyLastPlayedDateGamePiece;
class MyPlayTimeGamePiece;
class MyRatingGamePiece;
class MyTagsGamePiece;
class OriginalGameLinkGamePiece;
class OriginalImagesGamePiece;
class OriginalMetaGamePiece;
class OriginalSortingTitleGamePiece;
class OriginalTitleGamePiece;
class OsCompatibilityGamePiece;
class ParentGamePiece;
class PlatformGamePiece;
class PreferredLocalizationGamePiece;
class PriceGamePiece;
class ProductLinksGamePiece;
class ReviewScoreGamePiece;
class SortingTitleGamePiece;
class StoreFeaturesGamePiece;
class StoreImagesGamePiece;
class StoreMediaGamePiece;
class StoreOsCompatibilityGamePiece;
class StoreProductStateGamePiece;
class StoreTagsGamePiece;
class SubscriptionsGamePiece;
class SummaryGamePiece;
class TitleGamePiece;
class UnknownGamePiece;

class GamePieceVisitorInterface;

struct GamePieceFullId {
  fundamentals::GameReleaseKey key;
  std::string type;
  // Present for per-user pieces, also when it is 0.
  fundamentals::Optional<std::uint64_t> userId;

  friend bool operator==(const GamePieceFullId&, const GamePieceFullId&) = default;
};

// "GamePieceId: { key: '<key>', type: '<type>', userId: '<id or <NULL>>' }"
std::string toText(const GamePieceFullId& id);
std::ostream& operator<<(std::ostream& stream, const GamePieceFullId& id);

class GamePiece : public data_pieces::DataPiece<fundamentals::GameReleaseKey> {
public:
  GamePiece(fundamentals::GameReleaseKey key, std::unique_ptr<data_pieces::DataPieceValue> value);

  // Also false for a localized piece whose language is not chosen yet.
  bool hasValue() const override;
  // Calls the visitor's overload for the piece's own class.
  virtual void accept(GamePieceVisitorInterface& visitor) = 0;
  virtual GamePieceFullId fullId() const;
};

// A piece of one store user; user 0 means not set yet.
class UserGamePiece : public GamePiece {
public:
  UserGamePiece(fundamentals::GameReleaseKey key, std::uint64_t userId,
                std::unique_ptr<data_pieces::DataPieceValue> value);

  const std::uint64_t& userId() const { return userId_; }
  void setUserId(std::uint64_t userId) { userId_ = userId; }

  bool hasValue() const override;
  GamePieceFullId fullId() const override;

private:
  std::uint64_t userId_;
};

namespace addons {

// Second base of a localized piece; the filler sets the language together with the value.
class WithLocalization {
public:
  explicit WithLocalization(fundamentals::language::Language language) : language(language) {}
  virtual ~WithLocalization() = default;

  fundamentals::language::Language language;
};

}  // namespace addons

// A piece whose type name no class carries; it keeps the name and whatever text it is given.
class UnknownGamePiece : public GamePiece {
public:
  UnknownGamePiece(fundamentals::GameReleaseKey key, std::string type);

  const std::string& identifier() const override { return type_; }
  void accept(GamePieceVisitorInterface& visitor) override;

private:
  std::string type_;
};

// One `visit` per piece class, in the order of their names compared without regard to case.
class GamePieceVisitorInterface {
public:
  virtual ~GamePieceVisitorInterface() = default;

  // Lands in the overload of the piece's class.
  void process(GamePiece& piece) { piece.accept(*this); }

  virtual void visit(AchievementsRankGamePiece& piece) = 0;
  virtual void visit(AddedToLibraryDatesGamePiece& piece) = 0;
  virtual void visit(AllGameReleasesGamePiece& piece) = 0;
  virtual void visit(AvailableFeaturesGamePiece& piece) = 0;
  virtual void visit(AvailableOperationsGamePiece& piece) = 0;
  virtual void visit(ChangelogGamePiece& piece) = 0;
  virtual void visit(CurrentGameSessionGamePiece& piece) = 0;
  virtual void visit(CurrentVersionGamePiece& piece) = 0;
  virtual void visit(DelayedUpdateGamePiece& piece) = 0;
  virtual void visit(DiskSizeGamePiece& piece) = 0;
  virtual void visit(DlcsGamePiece& piece) = 0;
  virtual void visit(ErrorsGamePiece& piece) = 0;
  virtual void visit(FeatureSettingsGamePiece& piece) = 0;
  virtual void visit(FriendsOwningGamePiece& piece) = 0;
  virtual void visit(GoodiesGamePiece& piece) = 0;
  virtual void visit(ImagesGamePiece& piece) = 0;
  virtual void visit(IncludedInProductsGamePiece& piece) = 0;
  virtual void visit(InstallationDateGamePiece& piece) = 0;
  virtual void visit(IsDlcGamePiece& piece) = 0;
  virtual void visit(IsVisibleInLibraryGamePiece& piece) = 0;
  virtual void visit(LocalizationsGamePiece& piece) = 0;
  virtual void visit(LocalStateGamePiece& piece) = 0;
  virtual void visit(MediaGamePiece& piece) = 0;
  virtual void visit(MetaGamePiece& piece) = 0;
  virtual void visit(MyAchievementsCountGamePiece& piece) = 0;
  virtual void visit(MyAchievementsGamePiece& piece) = 0;
  virtual void visit(MyFriendsActivityGamePiece& piece) = 0;
  virtual void visit(MyIsHiddenGamePiece& piece) = 0;
  virtual void visit(MyLastPlayedDateGamePiece& piece) = 0;
  virtual void visit(MyPlayTimeGamePiece& piece) = 0;
  virtual void visit(MyRatingGamePiece& piece) = 0;
  virtual void visit(MyTagsGamePiece& piece) = 0;
  virtual void visit(OriginalGameLinkGamePiece& piece) = 0;
  virtual void visit(OriginalImagesGamePiece& piece) = 0;
  virtual void visit(OriginalMetaGamePiece& piece) = 0;
  virtual void visit(OriginalSortingTitleGamePiece& piece) = 0;
  virtual void visit(OriginalTitleGamePiece& piece) = 0;
  virtual void visit(OsCompatibilityGamePiece& piece) = 0;
  virtual void visit(ParentGamePiece& piece) = 0;
  virtual void visit(PlatformGamePiece& piece) = 0;
  virtual void visit(PreferredLocalizationGamePiece& piece) = 0;
  virtual void visit(PriceGamePiece& piece) = 0;
  virtual void visit(ProductLinksGamePiece& piece) = 0;
  virtual void visit(ReviewScoreGamePiece& piece) = 0;
  virtual void visit(SortingTitleGamePiece& piece) = 0;
  virtual void visit(StoreFeaturesGamePiece& piece) = 0;
  virtual void visit(StoreImagesGamePiece& piece) = 0;
  virtual void visit(StoreMediaGamePiece& piece) = 0;
  virtual void visit(StoreOsCompatibilityGamePiece& piece) = 0;
  virtual void visit(StoreProductStateGamePiece& piece) = 0;
  virtual void visit(StoreTagsGamePiece& piece) = 0;
  virtual void visit(SubscriptionsGamePiece& piece) = 0;
  virtual void visit(SummaryGamePiece& piece) = 0;
  virtual void visit(TitleGamePiece& piece) = 0;
  virtual void visit(UnknownGamePiece& piece) = 0;
};

// Visits nothing: visitors of a few classes derive from it and override those.
class GamePieceVisitor : public GamePieceVisitorInterface {
public:
  void visit(AchievementsRankGamePiece&) override {}
  void visit(AddedToLibraryDatesGamePiece&) override {}
  void visit(AllGameReleasesGamePiece&) override {}
  void visit(AvailableFeaturesGamePiece&) override {}
  void visit(AvailableOperationsGamePiece&) override {}
  void visit(ChangelogGamePiece&) override {}
  void visit(CurrentGameSessionGamePiece&) override {}
  void visit(CurrentVersionGamePiece&) override {}
  void visit(DelayedUpdateGamePiece&) override {}
  void visit(DiskSizeGamePiece&) override {}
  void visit(DlcsGamePiece&) override {}
  void visit(ErrorsGamePiece&) override {}
  void visit(FeatureSettingsGamePiece&) override {}
  void visit(FriendsOwningGamePiece&) override {}
  void visit(GoodiesGamePiece&) override {}
  void visit(ImagesGamePiece&) override {}
  void visit(IncludedInProductsGamePiece&) override {}
  void visit(InstallationDateGamePiece&) override {}
  void visit(IsDlcGamePiece&) override {}
  void visit(IsVisibleInLibraryGamePiece&) override {}
  void visit(LocalizationsGamePiece&) override {}
  void visit(LocalStateGamePiece&) override {}
  void visit(MediaGamePiece&) override {}
  void visit(MetaGamePiece&) override {}
  void visit(MyAchievementsCountGamePiece&) override {}
  void visit(MyAchievementsGamePiece&) override {}
  void visit(MyFriendsActivityGamePiece&) override {}
  void visit(MyIsHiddenGamePiece&) override {}
  void visit(MyLastPlayedDateGamePiece&) override {}
  void visit(MyPlayTimeGamePiece&) override {}
  void visit(MyRatingGamePiece&) override {}
  void visit(MyTagsGamePiece&) override {}
  void visit(OriginalGameLinkGamePiece&) override {}
  void visit(OriginalImagesGamePiece&) override {}
  void visit(OriginalMetaGamePiece&) override {}
  void visit(OriginalSortingTitleGamePiece&) override {}
  void visit(OriginalTitleGamePiece&) override {}
  void visit(OsCompatibilityGamePiece&) override {}
  void visit(ParentGamePiece&) override {}
  void visit(PlatformGamePiece&) override {}
  void visit(PreferredLocalizationGamePiece&) override {}
  void visit(PriceGamePiece&) override {}
  void visit(ProductLinksGamePiece&) override {}
  void visit(ReviewScoreGamePiece&) override {}
  void visit(SortingTitleGamePiece&) override {}
  void visit(StoreFeaturesGamePiece&) override {}
  void visit(StoreImagesGamePiece&) override {}
  void visit(StoreMediaGamePiece&) override {}
  void visit(StoreOsCompatibilityGamePiece&) override {}
  void visit(StoreProductStateGamePiece&) override {}
  void visit(StoreTagsGamePiece&) override {}
  void visit(SubscriptionsGamePiece&) override {}
  void visit(SummaryGamePiece&) override {}
  void visit(TitleGamePiece&) override {}
  void visit(UnknownGamePiece&) override {}
};

}  // namespace tavrel::user_library::internals

template <>
struct std::hash<tavrel::user_library::internals::GamePieceFullId> {
  std::size_t operator()(const tavrel::user_library::internals::GamePieceFullId& id) const;
};

template <>
struct fmt::formatter<tavrel::user_library::internals::GamePieceFullId> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::user_library::internals::GamePieceFullId& id, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(tavrel::user_library::internals::toText(id), context);
  }
};
