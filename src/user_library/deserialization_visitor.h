#pragma once
// Turning a stored (or pushed) JSON text back into a game piece's value.
//
//   DeserializationVisitor visitor(storedText);
//   visitor.process(piece);    // typed pieces parse the text, the others keep it unchanged
//
// A text a typed piece cannot read throws `GamePieceDeserializationFailure` (or, for the title,
// summary, sorting-title and game-link pieces, `TracedError`); the piece keeps its value.

#include <string>

#include "error_handling/traced_error.h"
#include "user_library/game_piece.h"

namespace tavrel::user_library::internals {

class GamePieceDeserializationFailure : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class DeserializationVisitor : public GamePieceVisitorInterface {
public:
  explicit DeserializationVisitor(std::string text) : text_(std::move(text)) {}

  void visit(AchievementsRankGamePiece& piece) override;
  void visit(AddedToLibraryDatesGamePiece& piece) override;
  void visit(AllGameReleasesGamePiece& piece) override;
  void visit(AvailableFeaturesGamePiece& piece) override;
  void visit(AvailableOperationsGamePiece& piece) override;
  void visit(ChangelogGamePiece& piece) override;
  void visit(CurrentGameSessionGamePiece& piece) override;
  void visit(CurrentVersionGamePiece& piece) override;
  void visit(DelayedUpdateGamePiece& piece) override;
  void visit(DiskSizeGamePiece& piece) override;
  void visit(DlcsGamePiece& piece) override;
  void visit(ErrorsGamePiece& piece) override;
  void visit(FeatureSettingsGamePiece& piece) override;
  void visit(FriendsOwningGamePiece& piece) override;
  void visit(GoodiesGamePiece& piece) override;
  void visit(ImagesGamePiece& piece) override;
  void visit(IncludedInProductsGamePiece& piece) override;
  void visit(InstallationDateGamePiece& piece) override;
  void visit(IsDlcGamePiece& piece) override;
  void visit(IsVisibleInLibraryGamePiece& piece) override;
  void visit(LocalizationsGamePiece& piece) override;
  void visit(LocalStateGamePiece& piece) override;
  void visit(MediaGamePiece& piece) override;
  void visit(MetaGamePiece& piece) override;
  void visit(MyAchievementsCountGamePiece& piece) override;
  void visit(MyAchievementsGamePiece& piece) override;
  void visit(MyFriendsActivityGamePiece& piece) override;
  void visit(MyIsHiddenGamePiece& piece) override;
  void visit(MyLastPlayedDateGamePiece& piece) override;
  void visit(MyPlayTimeGamePiece& piece) override;
  void visit(MyRatingGamePiece& piece) override;
  void visit(MyTagsGamePiece& piece) override;
  void visit(OriginalGameLinkGamePiece& piece) override;
  void visit(OriginalImagesGamePiece& piece) override;
  void visit(OriginalMetaGamePiece& piece) override;
  void visit(OriginalSortingTitleGamePiece& piece) override;
  void visit(OriginalTitleGamePiece& piece) override;
  void visit(OsCompatibilityGamePiece& piece) override;
  void visit(ParentGamePiece& piece) override;
  void visit(PlatformGamePiece& piece) override;
  void visit(PreferredLocalizationGamePiece& piece) override;
  void visit(PriceGamePiece& piece) override;
  void visit(ProductLinksGamePiece& piece) override;
  void visit(ReviewScoreGamePiece& piece) override;
  void visit(SortingTitleGamePiece& piece) override;
  void visit(StoreFeaturesGamePiece& piece) override;
  void visit(StoreImagesGamePiece& piece) override;
  void visit(StoreMediaGamePiece& piece) override;
  void visit(StoreOsCompatibilityGamePiece& piece) override;
  void visit(StoreProductStateGamePiece& piece) override;
  void visit(StoreTagsGamePiece& piece) override;
  void visit(SubscriptionsGamePiece& piece) override;
  void visit(SummaryGamePiece& piece) override;
  void visit(TitleGamePiece& piece) override;
  void visit(UnknownGamePiece& piece) override;

private:
  void storeText(GamePiece& piece) const;

  std::string text_;
};

}  // namespace tavrel::user_library::internals
