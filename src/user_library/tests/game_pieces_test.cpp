#include "user_library/game_pieces.h"
#include "user_library/my_tags.h"

#include <functional>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include "user_library/deserialization_visitor.h"
#include "user_library/game_piece_factory.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using std::chrono::seconds;

const GameReleaseKey gameKey("zarn_1207658924");

using Fill = std::function<void(GamePiece&)>;

template <typename Piece>
Fill with(std::function<void(Piece&)> fill) {
  return [fill](GamePiece& piece) { fill(dynamic_cast<Piece&>(piece)); };
}

client_base::Achievement achievement(Optional<std::string> apiKey, Optional<std::string> name) {
  return client_base::Achievement(std::move(apiKey), std::move(name), fundamentals::nullopt, Language("en-US"), true,
                                  EpochTimePoint(seconds(-5)), "u", fundamentals::nullopt, true, false, 2.5,
                                  fundamentals::nullopt, fundamentals::nullopt);
}

struct PieceCase {
  std::string type;
  Fill fill;
  // What `serialized` writes; reading it back gives the same text.
  std::string text;
  // Refuses text that does not read as its value.
  bool typed;
};

std::vector<PieceCase> pieceCases() {
  const auto en = Language("en-US");
  return {
      {"addedToLibraryDates", with<AddedToLibraryDatesGamePiece>([](auto& p) {
         p.setValue(EpochTimePoint(seconds(1600000000)), EpochTimePoint(seconds(-1)));
       }),
       R"({"addedTimestamp":-1,"purchaseTimestamp":1600000000})", true},
      {"allGameReleases",
       with<AllGameReleasesGamePiece>([](auto& p) { p.setValue(std::vector<GameReleaseKey>{gameKey}); }),
       R"({"releases":["zarn_1207658924"]})", false},
      {"availableFeatures", with<AvailableFeaturesGamePiece>([](auto& p) {
         p.setValue(AvailableFeatures::overlay | AvailableFeatures::cloudSaves | static_cast<AvailableFeatures>(64));
         p.mutableValue().seal();
       }),
       R"({"availableFeatures":["cloudSaves","overlay"]})", true},
      {"availableOperations", with<AvailableOperationsGamePiece>([](auto& p) {
         p.setValue({product_management::AvailableOperations::play | product_management::AvailableOperations::install,
                     {{product_management::AvailableOperations::uninstall, UnavailableOperationReason::isRunning}}});
       }),
       R"({"availableOperations":["install","play"],"unavailableOperations":{"uninstall":"isRunning"}})", false},
      {"changelog", with<ChangelogGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"changelog":null})", false},
      {"currentGameSession", with<CurrentGameSessionGamePiece>([](auto& p) { p.setValue(std::chrono::minutes(12)); }),
       R"({"playTimeMinutes":12})", false},
      {"currentVersion", with<CurrentVersionGamePiece>([en](auto& p) { p.setValue(42, fundamentals::nullopt, en); }),
       R"({"buildId":"42","language":"en-US","versionName":null})", false},
      {"delayedUpdate", with<DelayedUpdateGamePiece>([](auto& p) { p.setValue(EpochTimePoint(seconds(7))); }),
       R"({"timestamp":7})", false},
      {"diskSize", with<DiskSizeGamePiece>([](auto& p) {
         p.setValue(
             DiskSizeGamePieceValue(DiskSizeImportState::NotInstalled, fundamentals::nullopt, fundamentals::nullopt));
       }),
       R"({"diskDrive":null,"diskSize":null,"state":"NotInstalled"})", true},
      {"dlcs", with<DlcsGamePiece>([](auto& p) { p.setValue(std::vector<GameReleaseKey>{}); }), R"({"dlcs":[]})",
       false},
      {"errors", with<ErrorsGamePiece>([](auto& p) {
         p.setValue({{product_management::ProductOperationError::cloudSyncFailure, {{"code", 5}}},
                     {product_management::ProductOperationError::channelNotAvailable, {}}});
       }),
       R"({"errors":[{"error":"cloudSyncFailure","errorData":{"code":5},"possibleOperations":["retryCloudSync"]},)"
       R"({"error":"channelNotAvailable","errorData":{},"possibleOperations":["changeBranch"]}]})",
       false},
      {"featureSettings", with<FeatureSettingsGamePiece>([](auto& p) {
         FeatureSettingsGamePiece::Value settings;
         settings.selectedBuildId = 0;
         settings.overlayEnabled = true;
         p.setValue(settings);
       }),
       R"({"autoUpdateEnabled":false,"branchPassword":null,"cloudStorageEnabled":false,"desktopShortcut":false,)"
       R"("overlayEnabled":true,"playTasks":[],"playTasksEnabled":false,"selectedBranch":null,"selectedBuildId":"0"})",
       false},
      {"friendsOwning", with<FriendsOwningGamePiece>([](auto& p) { p.setValue(R"({"friends":[]})"); }),
       R"({"friends":[]})", false},
      {"goodies",
       [](GamePiece& p) { p.storeValue(std::make_unique<data_pieces::UniversalPieceValue>(R"({"bonuses":null})")); },
       R"({"bonuses":null})", false},
      {"images", with<ImagesGamePiece>([](auto& p) {
         p.setImagesIfNotDefinedAlready(addEmptyImages({{"background", "b"}, {"logo", "l"}}));
       }),
       R"({"background":"b","squareIcon":null,"verticalCover":null})", true},
      {"includedInProducts", with<IncludedInProductsGamePiece>([](auto& p) {
         p.setValue({{fundamentals::ProductId(9), {website_data::StoreProductState::default_, false}},
                     {fundamentals::ProductId(10), {website_data::StoreProductState::earlyAccess, true}}});
       }),
       R"({"products":[{"id":"10","isSecret":true,"releaseStatus":"earlyAccess"},{"id":"9","isSecret":false,"releaseStatus":"default"}]})",
       false},
      {"installationDate", with<InstallationDateGamePiece>([](auto& p) { p.setValue(EpochTimePoint(seconds(0))); }),
       R"({"timestamp":0})", false},
      {"isDlc", with<IsDlcGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }), R"({"isDlc":null})", true},
      {"isVisibleInLibrary", with<IsVisibleInLibraryGamePiece>([](auto& p) { p.setValue(true); }),
       R"({"isVisibleInLibrary":true})", true},
      {"localizations", with<LocalizationsGamePiece>([](auto& p) {
         p.setValue({{Language("fr-FR"), {"text", "audio"}}, {Language("en-US"), {}}});
       }),
       R"({"localizations":[{"language":"en-US","scopes":[]},{"language":"fr-FR","scopes":["audio","text"]}]})", false},
      {"localState", with<LocalStateGamePiece>([](auto& p) { p.setValue("installed", "nothing"); }),
       R"({"productInstallationState":"installed","productOperationState":"nothing"})", false},
      {"media", with<MediaGamePiece>([](auto& p) {
         p.setValue({{"s"}, {}, {{"youtube", "v", fundamentals::nullopt, "n"}}, true});
       }),
       R"({"artworks":[],"isFromProductsApi":true,"screenshots":["s"],"videos":[{"name":"n","provider":"youtube","thumbnailId":null,"videoId":"v"}]})",
       false},
      {"meta", with<MetaGamePiece>([](auto& p) {
         p.setValue(MetaGamePieceValue(4.5f, std::vector<std::string>{"rpg"}, fundamentals::nullopt,
                                       std::vector<std::string>{}, fundamentals::nullopt,
                                       EpochTimePoint(seconds(2147483648))));
         p.mutableValue().seal();
       }),
       R"({"criticsScore":4.5,"developers":[],"genres":["rpg"],"releaseDate":2147483648})", true},
      {"myAchievements", with<MyAchievementsGamePiece>([](auto& p) { p.setValue({achievement("k", "n")}); }),
       R"({"achievements":[{"apiKey":"k","backendId":null,"dateUnlocked":-5,"description":null,"imageLocked":null,)"
       R"("imageUnlocked":"u","isLocalized":true,"isUnlocked":true,"isVisible":false,"locale":"en-US","name":"n",)"
       R"("rarity":2.5,"raritySlug":null}]})",
       true},
      {"myAchievementsCount", with<MyAchievementsCountGamePiece>([](auto& p) { p.setValue(3, 10); }),
       R"({"all":10,"unlocked":3})", false},
      {"myFriendsActivity", with<MyFriendsActivityGamePiece>([](auto& p) { p.setValue(R"({"a":1})"); }), R"({"a":1})",
       false},
      {"myIsHidden", with<MyIsHiddenGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"isHidden":null})", true},
      {"myLastPlayedDate", with<MyLastPlayedDateGamePiece>([](auto& p) {
         p.setValue(MyLastPlayedDateGamePieceValue(EpochTimePoint(seconds(5000000000))));
       }),
       R"({"myLastPlayedDate":5000000000})", true},
      {"myPlayTime",
       with<MyPlayTimeGamePiece>([](auto& p) { p.setValue(MyPlayTimeGamePieceValue(std::chrono::minutes(90))); }),
       R"({"myPlayTime":90})", true},
      {"myRating", with<MyRatingGamePiece>([](auto& p) { p.setValue(4); }), R"({"myRating":4})", true},
      {"myTags", with<MyTagsGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }), R"({"tags":null})", true},
      {"originalGameLink", with<OriginalGameLinkGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"target":null})", true},
      {"originalImages", with<OriginalImagesGamePiece>([](auto& p) {
         p.updateValue({{"background", "x"}, {"logo", "y"}});
       }),
       R"({"background":"x","squareIcon":null,"verticalCover":null})", false},
      {"originalMeta", with<OriginalMetaGamePiece>([](auto& p) {
         p.setValue(fundamentals::nullopt, fundamentals::nullopt, std::vector<std::string>{}, fundamentals::nullopt,
                    fundamentals::nullopt, fundamentals::nullopt);
       }),
       R"({"criticsScore":null,"genres":[],"releaseDate":null})", false},
      {"originalSortingTitle", with<OriginalSortingTitleGamePiece>([](auto& p) { p.setValue("t"); }),
       R"({"title":"t"})", false},
      {"originalTitle", with<OriginalTitleGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"title":null})", false},
      {"osCompatibility", with<OsCompatibilityGamePiece>([](auto& p) { p.setValue(fundamentals::OsCompatibility{2}); }),
       R"({"supported":[{"name":"macOS","slug":"osx","versions":null}]})", false},
      {"parent", with<ParentGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }), R"({"parentGrk":null})",
       false},
      {"platform", with<PlatformGamePiece>([](auto& p) { p.setValue("steam"); }), R"({"platformId":"steam"})", false},
      {"preferredLocalization",
       with<PreferredLocalizationGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"localizations":null})", false},
      {"price", with<PriceGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }),
       R"({"country":null,"currency":null,"discount":null,"lowestPrice":null,"price":null})", false},
      {"productLinks", with<ProductLinksGamePiece>([](auto& p) {
         p.setValue({"card", fundamentals::nullopt, "forum"});
       }),
       R"({"forum":"forum","productCard":"card","support":null})", false},
      {"reviewScore", with<ReviewScoreGamePiece>([](auto& p) { p.setValue(4.5); }), R"({"score":{"value":4.5}})",
       false},
      {"sortingTitle",
       with<SortingTitleGamePiece>([](auto& p) { p.setValue(SortingTitleGamePieceValue("abc", false)); }),
       R"({"isModifiedByUser":false,"title":"abc"})", true},
      {"storeFeatures", with<StoreFeaturesGamePiece>([](auto& p) { p.setValue({}); }), R"({"features":[]})", false},
      {"storeImages", with<StoreImagesGamePiece>([](auto& p) { p.setValue("logo", fundamentals::nullopt); }),
       R"({"horizontalCover":null,"logo":"logo"})", false},
      {"storeMedia", with<StoreMediaGamePiece>([](auto& p) { p.setValue({}); }),
       R"({"artworks":[],"isFromProductsApi":false,"screenshots":[],"videos":[]})", false},
      {"storeOsCompatibility",
       with<StoreOsCompatibilityGamePiece>([](auto& p) { p.setValue(fundamentals::OsCompatibility{5}); }),
       R"({"supported":[{"name":"Windows","slug":"windows"},{"name":"Linux","slug":"linux"}]})", false},
      {"storeProductState",
       with<StoreProductStateGamePiece>([](auto& p) { p.setValue(website_data::StoreProductState::earlyAccess); }),
       R"({"state":"earlyAccess"})", false},
      {"storeTags", with<StoreTagsGamePiece>([](auto& p) {
         p.setValue({{"1", "RPG"}});
       }),
       R"({"tags":[{"id":"1","name":"RPG"}]})", false},
      {"subscriptions", with<SubscriptionsGamePiece>([](auto& p) {
         p.setValue({{"B"}, {"A"}});
       }),
       R"({"subscriptions":[{"endDate":null,"name":"A","startDate":null},{"endDate":null,"name":"B","startDate":null}]})",
       true},
      {"summary", with<SummaryGamePiece>([](auto& p) { p.setValue("s"); }), R"({"summary":"s"})", true},
      {"title", with<TitleGamePiece>([](auto& p) { p.setValue(fundamentals::nullopt); }), R"({"title":null})", true},
  };
}

TEST(GamePiecesTest, EveryTypeWritesItsTextAndReadsItBack) {
  const auto cases = pieceCases();
  ASSERT_EQ(cases.size(), 53u);
  GamePieceFactory factory;
  for (const auto& pieceCase : cases) {
    SCOPED_TRACE(pieceCase.type);
    auto piece = factory.createEmpty(pieceCase.type, gameKey);
    ASSERT_EQ(dynamic_cast<UnknownGamePiece*>(piece.get()), nullptr);
    EXPECT_EQ(piece->identifier(), pieceCase.type);
    pieceCase.fill(*piece);
    EXPECT_EQ(piece->value()->serialized(), pieceCase.text);
    // Another parser agrees that the text is one compact object with its members in byte order.
    const auto reference = QJsonDocument::fromJson(QByteArray::fromStdString(pieceCase.text));
    EXPECT_TRUE(reference.isObject());
    EXPECT_EQ(reference.toJson(QJsonDocument::Compact).toStdString(), pieceCase.text);

    auto restored = factory.createFilled(pieceCase.type, gameKey, pieceCase.text);
    EXPECT_EQ(typeid(*restored), typeid(*piece));
    ASSERT_NE(restored->value(), nullptr);
    EXPECT_EQ(restored->value()->serialized(), pieceCase.text);
    // A typed piece holds its typed value again, so `hasValue` never ends in a bad cast.
    EXPECT_EQ(dynamic_cast<const data_pieces::UniversalPieceValue*>(restored->value()) == nullptr, pieceCase.typed);
    EXPECT_NO_THROW((void)restored->hasValue());

    // Stored text is read without a parse unless the piece is typed.
    DeserializationVisitor broken(R"({"cut)");
    if (pieceCase.typed) {
      EXPECT_THROW(broken.process(*restored), GamePieceDeserializationFailure);
      EXPECT_EQ(restored->value()->serialized(), pieceCase.text);
    } else {
      broken.process(*restored);
      EXPECT_EQ(restored->value()->serialized(), R"({"cut)");
    }
  }
}

TEST(GamePiecesTest, PiecesWithoutFactoryEntryKeepTheirText) {
  AchievementsRankGamePiece rank(gameKey);
  rank.updateValue({});
  EXPECT_EQ(rank.value()->serialized(), "{}");
  rank.updateValue({{"a", 1.5}});
  EXPECT_EQ(rank.value()->serialized(), R"({"a":1.5})");
  GamePieceFactory factory;
  for (const std::string name : {"achievementsRank", "cloudSaves", "Title"}) {
    auto piece = factory.createFilled(name, gameKey, R"({"x":1})");
    EXPECT_NE(dynamic_cast<UnknownGamePiece*>(piece.get()), nullptr);
    EXPECT_EQ(piece->identifier(), name);
    EXPECT_EQ(piece->value()->serialized(), R"({"x":1})");
  }
}

TEST(GamePiecesTest, ReadBackRefusesWhatItCannotRead) {
  GamePieceFactory factory;
  struct Refusal {
    std::string type;
    std::string text;
  };
  for (const auto& [type, text] : std::vector<Refusal>{{"title", "not json"},
                                                       {"myIsHidden", "{}"},
                                                       {"myRating", R"({"myRating":300})"},
                                                       {"myTags", R"({"tags":[1]})"},
                                                       {"originalGameLink", "{}"},
                                                       {"subscriptions", R"({"subscriptions":[{}]})"},
                                                       {"subscriptions", "{}"},
                                                       {"diskSize", R"({"diskSize":"abc"})"},
                                                       {"diskSize", R"({"state":"Lost"})"},
                                                       {"availableFeatures", R"({"availableFeatures":["flying"]})"},
                                                       {"myPlayTime", "{}"},
                                                       {"images", R"({"background":1})"},
                                                       // Pushed texts must be one JSON object, whatever the type.
                                                       {"price", "not json"},
                                                       {"price", "[1]"},
                                                       {"somethingNew", "\"text\""}}) {
    SCOPED_TRACE(type + " " + text);
    EXPECT_ANY_THROW(factory.createFilled(type, gameKey, text));
  }
  EXPECT_THROW(factory.createFilled("title", gameKey, "not json"), GamePieceDeserializationFailure);
  EXPECT_THROW(factory.createFilled("price", gameKey, "not json"), GamePieceDeserializationFailure);
}

TEST(GamePiecesTest, ReadBackFillsWhatTheWriterLeavesOut) {
  GamePieceFactory factory;
  auto size = factory.createFilled("diskSize", gameKey, "{}");
  EXPECT_EQ(dynamic_cast<DiskSizeGamePiece&>(*size).value()->importState(), DiskSizeImportState::Success);
  auto sorting = factory.createFilled("sortingTitle", gameKey, R"({"title":"abc"})");
  EXPECT_TRUE(dynamic_cast<SortingTitleGamePiece&>(*sorting).value()->isModifiedByUser());
  auto title = factory.createFilled("title", gameKey, "{}");
  EXPECT_FALSE(dynamic_cast<TitleGamePiece&>(*title).value()->title());
  auto subscriptions =
      factory.createFilled("subscriptions", gameKey, R"({"subscriptions":[{"name":"A"},{"name":"A"}]})");
  EXPECT_EQ(dynamic_cast<SubscriptionsGamePiece&>(*subscriptions).value()->subscriptions().size(), 1u);
  auto meta = factory.createFilled("meta", gameKey, R"({"criticsScore":null})");
  auto& metaPiece = dynamic_cast<MetaGamePiece&>(*meta);
  metaPiece.setUserId(3);
  EXPECT_TRUE(metaPiece.hasValue());  // restored meta is sealed
  auto achievements = factory.createFilled("myAchievements", gameKey, R"({"achievements":[]})");
  auto& achievementsPiece = dynamic_cast<MyAchievementsGamePiece&>(*achievements);
  achievementsPiece.setUserId(3);
  EXPECT_FALSE(achievementsPiece.hasValue());  // restored achievements stay open
}

TEST(GamePiecesTest, AchievementWithoutKeyOrNameIsLeftOutNotFatal) {
  MyAchievementsGamePiece piece(gameKey, 3);
  piece.setValue({achievement(fundamentals::nullopt, "n"), achievement("k", fundamentals::nullopt)});
  EXPECT_EQ(piece.value()->serialized(), R"({"achievements":[]})");
}

TEST(GamePiecesTest, MergingPiecesFillOnlyGapsAndCountWhenComplete) {
  MetaGamePiece meta(gameKey);
  meta.setUserId(1);
  meta.setValue(MetaGamePieceValue(fundamentals::nullopt, std::vector<std::string>{"rpg"}, std::vector<std::string>{},
                                   fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt));
  EXPECT_FALSE(meta.hasValue());
  const std::vector<std::string> other{"x"};
  meta.setValue(MetaGamePieceValue(3.0f, other, other, other, other, EpochTimePoint(seconds(1))));
  EXPECT_TRUE(meta.hasValue());
  EXPECT_EQ(*meta.value()->genres(), std::vector<std::string>{"rpg"});
  EXPECT_EQ(*meta.value()->themes(), other);

  ImagesGamePiece images(gameKey);
  images.setUserId(1);
  EXPECT_FALSE(images.hasValue());
  images.setImagesIfNotDefinedAlready(std::map<std::string, std::string>{{"background", "a"}, {"logo", "l"}});
  images.setImagesIfNotDefinedAlready(addEmptyImages({{"background", "b"}}));
  EXPECT_TRUE(images.hasValue());
  EXPECT_EQ(images.value()->serialized(), R"({"background":"a","squareIcon":null,"verticalCover":null})");

  MyPlayTimeGamePiece playTime(gameKey, 1);
  playTime.setValue(MyPlayTimeGamePieceValue(std::chrono::minutes(0)));
  playTime.setValue(MyPlayTimeGamePieceValue(std::chrono::minutes(30)));
  playTime.setValue(MyPlayTimeGamePieceValue(std::chrono::minutes(60)));
  EXPECT_EQ(playTime.value()->totalPlayTime(), 30);

  MyAchievementsGamePieceValue held({achievement("k", "first")});
  held.mergeIntoSelf({achievement("k", "second"), achievement("j", "third")});
  ASSERT_EQ(held.achievements().size(), 2u);
  EXPECT_EQ(*held.achievements()[0].name, "first");

  AvailableFeaturesGamePiece features(gameKey);
  features.setValue(AvailableFeatures::verify);
  EXPECT_TRUE(features.isPartiallyFilled());
  EXPECT_FALSE(features.hasValue());
  features.mutableValue().seal();
  features.mutableValue().addFeatures(AvailableFeatures::overlay);
  EXPECT_TRUE(features.hasValue());
  EXPECT_EQ(features.value()->serialized(), R"({"availableFeatures":["overlay","verify"]})");
}

TEST(GamePiecesTest, NullifyingGivesPersonalPiecesAnEmptyValue) {
  GamePieceFactory factory;
  NullifyGamePiecesVisitor nullify(8);
  for (const std::string type : {"myPlayTime", "myLastPlayedDate", "myAchievements", "myAchievementsCount", "price"}) {
    SCOPED_TRACE(type);
    auto piece = factory.createEmpty(type, gameKey);
    nullify.process(*piece);
    EXPECT_TRUE(piece->hasValue());
  }
}

TEST(GamePiecesTest, FeatureSettingsTextWithoutPassword) {
  FeatureSettingsGamePiece piece(gameKey);
  FeatureSettingsGamePiece::Value settings;
  settings.selectedBranch = "beta";
  settings.branchPassword = "hunter2";
  piece.setValue(settings);
  const auto text = piece.value()->serialized();
  EXPECT_NE(text.find("hunter2"), std::string::npos);  // the page needs it
  EXPECT_EQ(withoutBranchPassword(text).find("hunter2"), std::string::npos);
  EXPECT_NE(withoutBranchPassword(text).find(R"("branchPassword":null)"), std::string::npos);
}

}  // namespace
}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {
namespace {

TEST(GoodiesGamePieceTest, ExtrasOfTheReleaseThenOfEachDlc) {
  website_data_legacy::ProductDetails details(fundamentals::ProductId(5), Language("en-US"),
                                              website_data_legacy::ProductDetails::now());
  details.downloads = R"({"bonus_content":[{"id":3,"name":"Map","total_size":10}],"installers":null,)"
                      R"("patches":[{"id":"p","name":"Fix","language":"en","os":"linux","version":"1.1"}]})";
  details.dlcDownloads = R"([{"id":6,"downloads":{"language_packs":[{"id":"l","name":"French","language":"fr-FR"}],)"
                         R"("installers":[{"id":"i","name":"Setup","language":"en-US","os":"windows"}]}}])";
  GoodiesGamePiece piece(gameKey);
  piece.setValue(details);
  EXPECT_EQ(piece.value()->serialized(),
            R"({"bonuses":[{"gameReleaseKey":"zarn_5","id":"3","name":"Map","size":10}],)"
            R"("installers":[{"gameReleaseKey":"zarn_6","id":"i","language":"en-US","name":"Setup","os":"windows",)"
            R"("size":null,"version":null}],)"
            R"("languagePacks":[{"gameReleaseKey":"zarn_6","id":"l","language":"fr-FR","name":"French","os":null,)"
            R"("size":null,"version":null}],)"
            R"("patches":[{"gameReleaseKey":"zarn_5","id":"p","language":"en-US","name":"Fix","os":"linux",)"
            R"("size":null,"version":"1.1"}]})");

  // Unreadable details keep the earlier value.
  details.downloads = R"({"patches":[{"id":"p","name":"Fix","language":"en","os":"linux"}]})";
  const auto before = piece.value()->serialized();
  piece.setValue(details);
  EXPECT_EQ(piece.value()->serialized(), before);

  piece.setValue(fundamentals::nullopt);
  EXPECT_EQ(piece.value()->serialized(), R"({"bonuses":null,"installers":null,"languagePacks":null,"patches":null})");
}

}  // namespace
}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {
namespace {

TEST(GamePieceSourceVisitorsTest, SetTheUserAndMoveTheirDataOut) {
  GamePieceFactory factory;
  auto pieces = factory.createEmpty(GamesPiecesPullRequest{{gameKey, GameReleaseKey("zarn_2")}, {"myPlayTime"}, {}});
  GameTimeVisitor playTime(9, std::chrono::minutes(90));
  pieces.foreachPiece(
      fundamentals::AbortSignal::nonAbortable_,
      GamePiecesCollection::Visitor([&playTime](std::unique_ptr<GamePiece>& piece) { playTime.process(*piece); }));
  std::vector<std::string> texts;
  std::as_const(pieces).foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                                     [&texts](const std::unique_ptr<GamePiece>& piece) {
                                       EXPECT_EQ(dynamic_cast<const UserGamePiece&>(*piece).userId(), 9u);
                                       texts.push_back(piece->value()->serialized());
                                     });
  EXPECT_EQ(texts, (std::vector<std::string>{R"({"myPlayTime":90})", R"({"myPlayTime":0})"}));

  MyLastPlayedDateGamePiece lastPlayed(gameKey, 0);
  GameTouchVisitor(9, EpochTimePoint(seconds(5))).process(lastPlayed);
  GameTouchVisitor(9, EpochTimePoint(seconds(6))).process(lastPlayed);
  EXPECT_EQ(lastPlayed.value()->lastPlayedDate(), EpochTimePoint(seconds(5)));

  MyAchievementsGamePiece achievements(gameKey, 0);
  AchievementsVisitor(9, {achievement("k", "n")}, true).process(achievements);
  EXPECT_FALSE(achievements.hasValue());
  AchievementsVisitor(9, {}, false).process(achievements);
  EXPECT_TRUE(achievements.hasValue());

  std::ostringstream text;
  text << MyTags{gameKey, 3, {"b", "a"}};
  EXPECT_EQ(text.str(), R"(GRK=zarn_1207658924, userId=3, tags={"a", "b"})");
  EXPECT_EQ((MyTags{gameKey, 3, {"b", "a"}}), (MyTags{gameKey, 3, {"a", "b"}}));
  EXPECT_NE((MyTags{gameKey, 3, {"a"}}), (MyTags{gameKey, 4, {"a"}}));
}

}  // namespace
}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {
namespace {

TEST(GamePiecesPusherVisitorTest, CopiesOverridesMarkedAsSet) {
  GamePieceFactory factory;
  GameReleaseInformation information;
  information.key = gameKey;
  GamePiecesPusherVisitor pusher(information, 11);
  auto title = factory.createFilled("title", gameKey, R"({"title":null})");
  auto meta = factory.createFilled("meta", gameKey, R"({"criticsScore":null,"developers":["d"],"releaseDate":null})");
  auto price = factory.createFilled("price", gameKey, R"({"price":null})");
  for (auto* piece : {title.get(), meta.get(), price.get()}) pusher.process(*piece);
  EXPECT_EQ(information.title.action, GameReleaseInformation::Action::Set);
  EXPECT_FALSE(information.title.value);
  EXPECT_EQ(dynamic_cast<UserGamePiece&>(*title).userId(), 11u);
  EXPECT_EQ(information.developers.action, GameReleaseInformation::Action::Set);
  EXPECT_EQ(information.genres.action, GameReleaseInformation::Action::None);
  EXPECT_EQ(information.releaseDate.action, GameReleaseInformation::Action::None);
  EXPECT_EQ(information.summary.action, GameReleaseInformation::Action::None);
}

}  // namespace
}  // namespace tavrel::user_library::internals
