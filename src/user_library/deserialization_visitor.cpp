#include "user_library/deserialization_visitor.h"

#include <fmt/format.h>

#include "json/masking.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {

namespace {

using Failure = GamePieceDeserializationFailure;

json::Object parsedPieceText(const std::string& text, const GamePiece& piece) {
  try {
    if (auto object = json::Object::parse(text)) return *object;
  } catch (const std::exception& cause) {
    throw Failure(fmt::format("Failed to parse '{}' as JSON to set value of '{}' for product '{}'.",
                              json::maskedJsonText(text), piece.identifier(), piece.key.str()),
                  cause);
  }
  throw Failure(fmt::format("Failed to parse '{}' as JSON to set value of '{}' for product '{}'.",
                            json::maskedJsonText(text), piece.identifier(), piece.key.str()));
}

Optional<EpochTimePoint> optionalSeconds(const json::Object& object, const std::string& name,
                                         std::string_view context) {
  const auto seconds = object.get<Optional<std::int64_t>, Failure>(name, context);
  if (!seconds) return fundamentals::nullopt;
  return EpochTimePoint(std::chrono::seconds(*seconds));
}

AvailableFeatures featuresNamed(const std::vector<std::string>& names) {
  auto features = AvailableFeatures::None;
  for (const auto& name : names) {
    bool known = false;
    for (const auto& [flag, flagName] : availableFeatureNames()) {
      if (flagName == name) {
        features = features | flag;
        known = true;
      }
    }
    if (!known) throw Failure(fmt::format("'{}' names no available feature.", name));
  }
  return features;
}

DiskSizeImportState diskSizeImportState(const Optional<std::string>& name) {
  if (!name) return DiskSizeImportState::Success;
  for (auto state :
       {DiskSizeImportState::Importing, DiskSizeImportState::NotConnected, DiskSizeImportState::NotInstalled,
        DiskSizeImportState::NotSupported, DiskSizeImportState::Success}) {
    if (toString(state) == *name) return state;
  }
  throw Failure(fmt::format("'{}' names no disk size import state.", *name));
}

client_base::Achievement achievementFrom(const json::Object& object) {
  constexpr std::string_view context = "myAchievements";
  Optional<EpochTimePoint> dateUnlocked = optionalSeconds(object, "dateUnlocked", context);
  return client_base::Achievement(
      object.get<std::string, Failure>("apiKey", context), object.get<std::string, Failure>("name", context),
      object.get<Optional<std::string>, Failure>("description", context),
      Language(object.get<std::string, Failure>("locale", context)), object.get<bool, Failure>("isLocalized", context),
      dateUnlocked, object.get<Optional<std::string>, Failure>("imageUnlocked", context),
      object.get<Optional<std::string>, Failure>("imageLocked", context),
      object.get<bool, Failure>("isUnlocked", context), object.get<bool, Failure>("isVisible", context),
      object.get<Optional<double>, Failure>("rarity", context),
      object.get<Optional<std::string>, Failure>("raritySlug", context),
      object.get<Optional<std::string>, Failure>("backendId", context));
}

}  // namespace

void DeserializationVisitor::storeText(GamePiece& piece) const {
  piece.storeValue(std::make_unique<data_pieces::UniversalPieceValue>(text_));
}

#define TAVREL_STORE_TEXT_VISIT(Class) \
  void DeserializationVisitor::visit(Class& piece) { storeText(piece); }

TAVREL_STORE_TEXT_VISIT(AchievementsRankGamePiece)
TAVREL_STORE_TEXT_VISIT(AllGameReleasesGamePiece)
TAVREL_STORE_TEXT_VISIT(AvailableOperationsGamePiece)
TAVREL_STORE_TEXT_VISIT(ChangelogGamePiece)
TAVREL_STORE_TEXT_VISIT(CurrentGameSessionGamePiece)
TAVREL_STORE_TEXT_VISIT(CurrentVersionGamePiece)
TAVREL_STORE_TEXT_VISIT(DelayedUpdateGamePiece)
TAVREL_STORE_TEXT_VISIT(DlcsGamePiece)
TAVREL_STORE_TEXT_VISIT(ErrorsGamePiece)
TAVREL_STORE_TEXT_VISIT(FeatureSettingsGamePiece)
TAVREL_STORE_TEXT_VISIT(FriendsOwningGamePiece)
TAVREL_STORE_TEXT_VISIT(GoodiesGamePiece)
TAVREL_STORE_TEXT_VISIT(IncludedInProductsGamePiece)
TAVREL_STORE_TEXT_VISIT(InstallationDateGamePiece)
TAVREL_STORE_TEXT_VISIT(LocalizationsGamePiece)
TAVREL_STORE_TEXT_VISIT(LocalStateGamePiece)
TAVREL_STORE_TEXT_VISIT(MediaGamePiece)
TAVREL_STORE_TEXT_VISIT(MyAchievementsCountGamePiece)
TAVREL_STORE_TEXT_VISIT(MyFriendsActivityGamePiece)
TAVREL_STORE_TEXT_VISIT(OriginalImagesGamePiece)
TAVREL_STORE_TEXT_VISIT(OriginalMetaGamePiece)
TAVREL_STORE_TEXT_VISIT(OriginalSortingTitleGamePiece)
TAVREL_STORE_TEXT_VISIT(OriginalTitleGamePiece)
TAVREL_STORE_TEXT_VISIT(OsCompatibilityGamePiece)
TAVREL_STORE_TEXT_VISIT(ParentGamePiece)
TAVREL_STORE_TEXT_VISIT(PlatformGamePiece)
TAVREL_STORE_TEXT_VISIT(PreferredLocalizationGamePiece)
TAVREL_STORE_TEXT_VISIT(PriceGamePiece)
TAVREL_STORE_TEXT_VISIT(ProductLinksGamePiece)
TAVREL_STORE_TEXT_VISIT(ReviewScoreGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreFeaturesGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreImagesGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreMediaGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreOsCompatibilityGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreProductStateGamePiece)
TAVREL_STORE_TEXT_VISIT(StoreTagsGamePiece)
TAVREL_STORE_TEXT_VISIT(UnknownGamePiece)

#undef TAVREL_STORE_TEXT_VISIT

void DeserializationVisitor::visit(AddedToLibraryDatesGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  auto purchase = optionalSeconds(object, "purchaseTimestamp", "addedToLibraryDates");
  auto added = optionalSeconds(object, "addedTimestamp", "addedToLibraryDates");
  piece.setValue(purchase, added);
}

void DeserializationVisitor::visit(AvailableFeaturesGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  const auto names = object.get<std::vector<std::string>, Failure>("availableFeatures", "availableFeatures");
  auto value = std::make_unique<AvailableFeaturesGamePieceValue>(featuresNamed(names));
  value->seal();
  piece.storeValue(std::move(value));
}

void DeserializationVisitor::visit(DiskSizeGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  auto size = object.get<Optional<std::uint64_t>, Failure>("diskSize", "disk size deserialization");
  auto drive = object.get<Optional<std::string>, Failure>("diskDrive", "disk drive deserialization");
  auto state = diskSizeImportState(object.get<Optional<std::string>, Failure>("state", "disk size deserialization"));
  piece.setValue(DiskSizeGamePieceValue(state, size, std::move(drive)));
}

void DeserializationVisitor::visit(ImagesGamePiece& piece) {
  piece.storeValue(ImagesGamePieceValue::deserialize(text_));
}

void DeserializationVisitor::visit(IsDlcGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  piece.setValue(object.get<Optional<bool>, Failure>("isDlc", "isDlc"));
}

void DeserializationVisitor::visit(IsVisibleInLibraryGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  piece.setValue(object.get<Optional<bool>, Failure>("isVisibleInLibrary", "isVisibleInLibrary"));
}

void DeserializationVisitor::visit(MetaGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  const auto list = [&object](const std::string& name) {
    return object.get<Optional<std::vector<std::string>>, Failure>(name, "deserialising meta game piece");
  };
  auto value = std::make_unique<MetaGamePieceValue>(
      object.get<Optional<float>, Failure>("criticsScore", "deserialising meta criticsScore"), list("genres"),
      list("themes"), list("developers"), list("publishers"),
      optionalSeconds(object, "releaseDate", "deserialising meta game piece"));
  value->seal();
  piece.storeValue(std::move(value));
}

void DeserializationVisitor::visit(MyAchievementsGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  std::vector<client_base::Achievement> achievements;
  for (const auto& element :
       object.get<json::Array<json::Object>, Failure>("achievements", "myAchievements").values()) {
    achievements.push_back(achievementFrom(element));
  }
  piece.setValue(std::move(achievements));
}

void DeserializationVisitor::visit(MyIsHiddenGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  object.verifyHasKey<Failure>("isHidden", "myIsHidden");
  piece.setValue(object.get<Optional<bool>, Failure>("isHidden", "myIsHidden"));
}

void DeserializationVisitor::visit(MyLastPlayedDateGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  piece.storeValue(std::make_unique<MyLastPlayedDateGamePieceValue>(
      optionalSeconds(object, "myLastPlayedDate", "myLastPlayedDate deserialization")));
}

void DeserializationVisitor::visit(MyPlayTimeGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  const auto minutes = object.get<std::uint32_t, Failure>("myPlayTime", "raw my play time");
  piece.storeValue(std::make_unique<MyPlayTimeGamePieceValue>(std::chrono::minutes(minutes)));
}

void DeserializationVisitor::visit(MyRatingGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  object.verifyHasKey<Failure>("myRating", "myRating");
  piece.setValue(object.get<Optional<std::uint8_t>, Failure>("myRating", "myRating"));
}

void DeserializationVisitor::visit(MyTagsGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  object.verifyHasKey<error_handling::TracedError>("tags", "myTags");
  if (object.isNull("tags")) {
    piece.setValue(fundamentals::nullopt);
    return;
  }
  const auto tags = object.get<json::Array<json::Object>, error_handling::TracedError>("tags", "myTags");
  for (std::size_t index = 0; index < tags.size(); ++index) {
    if (!tags.underlying().get(static_cast<unsigned>(index)).isString()) {
      throw error_handling::TracedError("Array 'tags' contain non-string element.");
    }
  }
  piece.setValue(object.get<std::vector<std::string>, error_handling::TracedError>("tags", "myTags"));
}

void DeserializationVisitor::visit(OriginalGameLinkGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  constexpr std::string_view context = "deserializing original game link piece";
  object.verifyHasKey<error_handling::TracedError>("target", context);
  const auto target = object.get<Optional<std::string>, error_handling::TracedError>("target", context);
  piece.setValue(target ? Optional<games_db_data::GameId>(games_db_data::GameId(*target)) : fundamentals::nullopt);
}

void DeserializationVisitor::visit(SortingTitleGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  constexpr std::string_view context = "deserializing sorting title game piece";
  auto title = object.get<Optional<std::string>, error_handling::TracedError>("title", context);
  const auto modified = object.get<Optional<bool>, error_handling::TracedError>("isModifiedByUser", context);
  piece.setValue(SortingTitleGamePieceValue(std::move(title), modified.value_or(true)));
}

void DeserializationVisitor::visit(SubscriptionsGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  std::set<external_platforms_fundamentals::SubscriptionName> names;
  for (const auto& element :
       object.get<json::Array<json::Object>, Failure>("subscriptions", "subscriptions").values()) {
    names.insert({element.get<std::string, Failure>("name", "subscriptions")});
  }
  piece.setValue(names);
}

void DeserializationVisitor::visit(SummaryGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  piece.setValue(
      object.get<Optional<std::string>, error_handling::TracedError>("summary", "deserializing summary game piece"));
}

void DeserializationVisitor::visit(TitleGamePiece& piece) {
  const auto object = parsedPieceText(text_, piece);
  piece.setValue(
      object.get<Optional<std::string>, error_handling::TracedError>("title", "deserializing title game piece"));
}

}  // namespace tavrel::user_library::internals
