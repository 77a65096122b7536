#include "user_library/game_pieces.h"

#include "games_db_data/user_library_image.h"

namespace tavrel::user_library::internals {

std::int64_t epochSeconds(EpochTimePoint time) { return time.time_since_epoch().count(); }

namespace {

Optional<std::int64_t> optionalEpochSeconds(const Optional<EpochTimePoint>& time) {
  if (!time) return fundamentals::nullopt;
  return epochSeconds(*time);
}

json::Object metaObject(const Optional<float>& criticsScore, const Optional<EpochTimePoint>& releaseDate,
                        const std::vector<std::pair<const char*, const Optional<std::vector<std::string>>*>>& lists) {
  json::Object object;
  object.set("criticsScore", criticsScore).set("releaseDate", optionalEpochSeconds(releaseDate));
  for (const auto& [name, list] : lists) {
    if (*list) object.set(name, **list);
  }
  return object;
}

}  // namespace

std::string TitleGamePieceValue::serialized() const { return json::Object().set("title", title_).stringify(); }

std::string SummaryGamePieceValue::serialized() const { return json::Object().set("summary", summary_).stringify(); }

std::string SortingTitleGamePieceValue::serialized() const {
  return json::Object().set("isModifiedByUser", isModifiedByUser_).set("title", title_).stringify();
}

std::string OriginalGameLinkGamePieceValue::serialized() const {
  json::Object object;
  if (target_) {
    object.set("target", target_->str());
  } else {
    object.set("target", json::NullOpt);
  }
  return object.stringify();
}

std::string AddedToLibraryDatesGamePieceValue::serialized() const {
  return json::Object()
      .set("addedTimestamp", optionalEpochSeconds(addedDate_))
      .set("purchaseTimestamp", optionalEpochSeconds(purchaseDate_))
      .stringify();
}

std::string MyTagsGamePieceValue::serialized() const { return json::Object().set("tags", tags_).stringify(); }

void TitleGamePiece::setValue(Optional<std::string> title) {
  storeValue(std::make_unique<TitleGamePieceValue>(std::move(title)));
}

void SummaryGamePiece::setValue(Optional<std::string> summary) {
  storeValue(std::make_unique<SummaryGamePieceValue>(std::move(summary)));
}

void SortingTitleGamePiece::setValue(const SortingTitleGamePieceValue& value) {
  storeValue(std::make_unique<SortingTitleGamePieceValue>(value));
}

void OriginalTitleGamePiece::setValue(const Optional<std::string>& title) {
  storeJsonValue(*this, json::Object().set("title", title));
}

void OriginalSortingTitleGamePiece::setValue(const Optional<std::string>& title) {
  storeJsonValue(*this, json::Object().set("title", title));
}

void OriginalMetaGamePiece::setValue(Optional<float> criticsScore, Optional<EpochTimePoint> releaseDate,
                                     const Optional<std::vector<std::string>>& genres,
                                     const Optional<std::vector<std::string>>& themes,
                                     const Optional<std::vector<std::string>>& developers,
                                     const Optional<std::vector<std::string>>& publishers) {
  storeJsonValue(
      *this,
      metaObject(criticsScore, releaseDate,
                 {{"genres", &genres}, {"themes", &themes}, {"developers", &developers}, {"publishers", &publishers}}));
}

void OriginalImagesGamePiece::updateValue(const std::map<std::string, Optional<std::string>>& images) {
  json::Object object;
  for (const auto& type : games_db::expectedFrontendImageTypes()) {
    const auto found = images.find(type);
    object.set(type, found == images.end() ? Optional<std::string>() : found->second);
  }
  storeJsonValue(*this, object);
}

void OriginalGameLinkGamePiece::setValue(Optional<games_db_data::GameId> target) {
  storeValue(std::make_unique<OriginalGameLinkGamePieceValue>(std::move(target)));
}

void ParentGamePiece::setValue(const Optional<fundamentals::GameReleaseKey>& parent) {
  json::Object object;
  if (parent) {
    object.set("parentGrk", parent->str());
  } else {
    object.set("parentGrk", json::NullOpt);
  }
  storeJsonValue(*this, object);
}

void PlatformGamePiece::setValue(const std::string& platformId) {
  storeJsonValue(*this, json::Object().set("platformId", platformId));
}

void OsCompatibilityGamePiece::setValue(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems) {
  storeJsonValue(*this, operatingSystemsObject(systems, true));
}

void OsCompatibilityGamePiece::setValue(fundamentals::OsCompatibility compatibility) {
  setValue(Optional<std::set<client_base::SupportedOperatingSystem>>(
      client_base::SupportedOperatingSystem::fromOsCompatibility(compatibility)));
}

void PreferredLocalizationGamePiece::setValue(
    const Optional<std::pair<Language, std::set<std::string>>>& localization) {
  Optional<std::map<Language, std::set<std::string>>> map;
  if (localization) map = std::map<Language, std::set<std::string>>{{localization->first, localization->second}};
  storeJsonValue(*this, createLocalizationsObject(map));
}

void AllGameReleasesGamePiece::setValue(const Optional<std::vector<fundamentals::GameReleaseKey>>& releases) {
  json::Object object;
  if (releases) {
    std::vector<std::string> texts;
    for (const auto& release : *releases) texts.push_back(release.str());
    object.set("releases", texts);
  } else {
    object.set("releases", json::NullOpt);
  }
  storeJsonValue(*this, object);
}

void AchievementsRankGamePiece::updateValue(const std::map<std::string, double>& ranks) {
  json::Object object;
  for (const auto& [name, rank] : ranks) object.set(name, rank);
  storeJsonValue(*this, object);
}

void AddedToLibraryDatesGamePiece::setValue(Optional<EpochTimePoint> purchaseDate, Optional<EpochTimePoint> addedDate) {
  storeValue(std::make_unique<AddedToLibraryDatesGamePieceValue>(purchaseDate, addedDate));
}

void MyTagsGamePiece::setValue(Optional<std::vector<std::string>> tags) {
  storeValue(std::make_unique<MyTagsGamePieceValue>(std::move(tags)));
}

}  // namespace tavrel::user_library::internals

namespace tavrel::user_library::internals {

std::string MetaGamePieceValue::serialized() const {
  return metaObject(
             criticsScore_, firstReleaseDate_,
             {{"genres", &genres_}, {"themes", &themes_}, {"developers", &developers_}, {"publishers", &publishers_}})
      .stringify();
}

}  // namespace tavrel::user_library::internals
