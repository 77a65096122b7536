#pragma once
// The 54 typed game pieces: one class per piece type name, each with the `setValue` of its
// sources and the one JSON text of its value, which is both cached and sent to the pages.
//
//   TitleGamePiece title(key, userId);
//   title.setValue(std::string("Tavrel"));
//   title.value().serialized();                       // {"title":"Tavrel"}
//   PriceGamePiece price(key);
//   price.setValue(fundamentals::nullopt);            // {"country":null,...,"price":null}
//
// Most pieces hold their text as a `UniversalPieceValue`; the rest hold a typed value, and those
// that several sources fill in turn (images, meta, myAchievements, availableFeatures) merge and
// count as filled only once complete or sealed.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "client_base/achievement.h"
#include "client_base/product_video.h"
#include "client_base/supported_operating_system.h"
#include "external_platforms/subscription_name.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/os_compatibility.h"
#include "fundamentals/product_id.h"
#include "games_db_data/game_ids.h"
#include "json/object.h"
#include "product_management/product_operation_result.h"
#include "sql_fundamentals/play_task.h"
#include "user_library/game_piece.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_release_information.h"
#include "website_data/product_details.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::product_management {
class ProductConfiguration;
}

namespace tavrel::website_data_legacy {
class ProductDetails;
}

namespace tavrel::user_library::internals {

using fundamentals::Optional;
using fundamentals::chrono_algorithms::EpochTimePoint;
using fundamentals::language::Language;

// Replaces the piece's value by the object's compact text.
void storeJsonValue(data_pieces::AbstractDataPiece& piece, const json::Object& object);

// The held value as `Value`; `std::bad_cast` when the piece holds none or one of another class.
template <typename Value>
const Value& typedValueOf(const data_pieces::AbstractDataPiece& piece) {
  const auto* value = dynamic_cast<const Value*>(piece.data_pieces::AbstractDataPiece::value());
  if (value == nullptr) throw std::bad_cast();
  return *value;
}

template <typename Value>
Value& typedValueOf(data_pieces::AbstractDataPiece& piece) {
  return const_cast<Value&>(typedValueOf<Value>(static_cast<const data_pieces::AbstractDataPiece&>(piece)));
}

// Objects shared by pieces of the same shape.
json::Object operatingSystemsObject(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems,
                                    bool withVersions);
std::int64_t epochSeconds(EpochTimePoint time);

class PlainGamePiece : public GamePiece {
public:
  explicit PlainGamePiece(fundamentals::GameReleaseKey key) : GamePiece(std::move(key), nullptr) {}
};

class PerUserGamePiece : public UserGamePiece {
public:
  explicit PerUserGamePiece(fundamentals::GameReleaseKey key, std::uint64_t userId = 0)
      : UserGamePiece(std::move(key), userId, nullptr) {}
};

class LocalizedGamePiece : public GamePiece, public addons::WithLocalization {
public:
  LocalizedGamePiece(fundamentals::GameReleaseKey key, Language language)
      : GamePiece(std::move(key), nullptr), WithLocalization(language) {}
};

// The two overrides every piece class has: its type name and its visit.
#define TAVREL_GAME_PIECE_TYPE(typeName)                                             \
public:                                                                              \
  const std::string& identifier() const override { return typeName##GamePieceName; } \
  void accept(GamePieceVisitorInterface& visitor) override { visitor.visit(*this); }

// ---- Catalogue and store pieces ----

class PriceGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(price)
  struct Data {
    json::Object priceObject;
    Optional<std::uint64_t> lowestPrice;
    website_data::CountryCode country;
    website_data::CurrencyCode currency;
  };
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<Data>& data);
};

struct ProductLinks {
  Optional<std::string> productCard;
  Optional<std::string> support;
  Optional<std::string> forum;
};

class ProductLinksGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(productLinks)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const ProductLinks& links);
};

class ReviewScoreGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(reviewScore)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<website_data::ReviewScore>& score);
};

class StoreFeaturesGamePiece : public LocalizedGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeFeatures)
  using LocalizedGamePiece::LocalizedGamePiece;
  void setValue(const std::vector<website_data::ProductDetails::Feature>& features);
};

class StoreOsCompatibilityGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeOsCompatibility)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems);
  void setValue(fundamentals::OsCompatibility compatibility);
};

class StoreMediaGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeMedia)
  struct Value {
    std::vector<std::string> screenshots;
    std::vector<std::string> artworks;
    std::vector<client_base::ProductVideo> videos;
    bool isFromProductsApi = false;
  };
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Value& media);
};

class StoreImagesGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeImages)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::string>& logo, const Optional<std::string>& horizontalCover);
};

class StoreTagsGamePiece : public LocalizedGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeTags)
  using LocalizedGamePiece::LocalizedGamePiece;
  void setValue(const std::vector<website_data::ProductDetails::Tag>& tags);
};

class StoreProductStateGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(storeProductState)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<website_data::StoreProductState>& state);
};

class SubscriptionsGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit SubscriptionsGamePieceValue(std::set<external_platforms_fundamentals::SubscriptionName> subscriptions)
      : subscriptions_(std::move(subscriptions)) {}
  std::string serialized() const override;
  const std::set<external_platforms_fundamentals::SubscriptionName>& subscriptions() const { return subscriptions_; }

private:
  std::set<external_platforms_fundamentals::SubscriptionName> subscriptions_;
};

class SubscriptionsGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(subscriptions)
  using PerUserGamePiece::PerUserGamePiece;
  const SubscriptionsGamePieceValue* value() const override {
    return &typedValueOf<SubscriptionsGamePieceValue>(*this);
  }
  void setValue(const std::set<external_platforms_fundamentals::SubscriptionName>& subscriptions);
};

class IncludedInProductsGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(includedInProducts)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const std::map<fundamentals::ProductId, std::pair<website_data::StoreProductState, bool>>& products);
};

// ---- Title, original-data and library pieces ----

class TitleGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit TitleGamePieceValue(Optional<std::string> title) : title_(std::move(title)) {}
  std::string serialized() const override;
  const Optional<std::string>& title() const { return title_; }

private:
  Optional<std::string> title_;
};

class SummaryGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit SummaryGamePieceValue(Optional<std::string> summary) : summary_(std::move(summary)) {}
  std::string serialized() const override;
  const Optional<std::string>& summary() const { return summary_; }

private:
  Optional<std::string> summary_;
};

class SortingTitleGamePieceValue : public data_pieces::DataPieceValue {
public:
  SortingTitleGamePieceValue(Optional<std::string> title, bool isModifiedByUser)
      : title_(std::move(title)), isModifiedByUser_(isModifiedByUser) {}
  std::string serialized() const override;
  const Optional<std::string>& title() const { return title_; }
  bool isModifiedByUser() const { return isModifiedByUser_; }

private:
  Optional<std::string> title_;
  bool isModifiedByUser_;
};

class OriginalGameLinkGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit OriginalGameLinkGamePieceValue(Optional<games_db_data::GameId> target) : target_(std::move(target)) {}
  std::string serialized() const override;
  const Optional<games_db_data::GameId>& target() const { return target_; }

private:
  Optional<games_db_data::GameId> target_;
};

class AddedToLibraryDatesGamePieceValue : public data_pieces::DataPieceValue {
public:
  AddedToLibraryDatesGamePieceValue(Optional<EpochTimePoint> purchaseDate, Optional<EpochTimePoint> addedDate)
      : purchaseDate_(purchaseDate), addedDate_(addedDate) {}
  std::string serialized() const override;
  const Optional<EpochTimePoint>& purchaseDate() const { return purchaseDate_; }
  const Optional<EpochTimePoint>& addedDate() const { return addedDate_; }

private:
  Optional<EpochTimePoint> purchaseDate_;
  Optional<EpochTimePoint> addedDate_;
};

class MyTagsGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyTagsGamePieceValue(Optional<std::vector<std::string>> tags) : tags_(std::move(tags)) {}
  std::string serialized() const override;
  const Optional<std::vector<std::string>>& tags() const { return tags_; }

private:
  Optional<std::vector<std::string>> tags_;
};

class TitleGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(title)
  using PerUserGamePiece::PerUserGamePiece;
  const TitleGamePieceValue* value() const override { return &typedValueOf<TitleGamePieceValue>(*this); }
  void setValue(Optional<std::string> title);
};

class SummaryGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(summary)
  using PerUserGamePiece::PerUserGamePiece;
  const SummaryGamePieceValue* value() const override { return &typedValueOf<SummaryGamePieceValue>(*this); }
  void setValue(Optional<std::string> summary);
};

class SortingTitleGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(sortingTitle)
  using PerUserGamePiece::PerUserGamePiece;
  const SortingTitleGamePieceValue* value() const override { return &typedValueOf<SortingTitleGamePieceValue>(*this); }
  void setValue(const SortingTitleGamePieceValue& value);
};

class OriginalTitleGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(originalTitle)
  using PerUserGamePiece::PerUserGamePiece;
  void setValue(const Optional<std::string>& title);
};

class OriginalSortingTitleGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(originalSortingTitle)
  using PerUserGamePiece::PerUserGamePiece;
  void setValue(const Optional<std::string>& title);
};

class OriginalMetaGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(originalMeta)
  explicit OriginalMetaGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {}
  void setValue(Optional<float> criticsScore, Optional<EpochTimePoint> releaseDate,
                const Optional<std::vector<std::string>>& genres, const Optional<std::vector<std::string>>& themes,
                const Optional<std::vector<std::string>>& developers,
                const Optional<std::vector<std::string>>& publishers);
};

class OriginalImagesGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(originalImages)
  using PerUserGamePiece::PerUserGamePiece;
  void updateValue(const std::map<std::string, Optional<std::string>>& images);
};

class OriginalGameLinkGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(originalGameLink)
  using PlainGamePiece::PlainGamePiece;
  const OriginalGameLinkGamePieceValue* value() const override {
    return &typedValueOf<OriginalGameLinkGamePieceValue>(*this);
  }
  void setValue(Optional<games_db_data::GameId> target);
};

class ParentGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(parent)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<fundamentals::GameReleaseKey>& parent);
};

class PlatformGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(platform)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const std::string& platformId);
};

class OsCompatibilityGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(osCompatibility)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems);
  void setValue(fundamentals::OsCompatibility compatibility);
};

class PreferredLocalizationGamePiece : public LocalizedGamePiece {
  TAVREL_GAME_PIECE_TYPE(preferredLocalization)
  using LocalizedGamePiece::LocalizedGamePiece;
  void setValue(const Optional<std::pair<Language, std::set<std::string>>>& localization);
};

class AllGameReleasesGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(allGameReleases)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::vector<fundamentals::GameReleaseKey>>& releases);
};

class AchievementsRankGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(achievementsRank)
  using PlainGamePiece::PlainGamePiece;
  void updateValue(const std::map<std::string, double>& ranks);
};

class AddedToLibraryDatesGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(addedToLibraryDates)
  using PerUserGamePiece::PerUserGamePiece;
  const AddedToLibraryDatesGamePieceValue* value() const override {
    return &typedValueOf<AddedToLibraryDatesGamePieceValue>(*this);
  }
  void setValue(Optional<EpochTimePoint> purchaseDate, Optional<EpochTimePoint> addedDate);
};

class MyTagsGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myTags)
  using PerUserGamePiece::PerUserGamePiece;
  const MyTagsGamePieceValue* value() const override { return &typedValueOf<MyTagsGamePieceValue>(*this); }
  void setValue(Optional<std::vector<std::string>> tags);
};

// ---- Local installation and state pieces ----

enum class DiskSizeImportState : std::int32_t {
  Importing = 0,
  NotConnected = 1,
  NotInstalled = 2,
  NotSupported = 3,
  Success = 4
};
// The state's name; `std::logic_error` for a value outside the five.
std::string toString(DiskSizeImportState state);

class IsDlcGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit IsDlcGamePieceValue(Optional<bool> isDlc) : isDlc_(isDlc) {}
  std::string serialized() const override;
  const Optional<bool>& isDlc() const { return isDlc_; }

private:
  Optional<bool> isDlc_;
};

class IsVisibleInLibraryGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit IsVisibleInLibraryGamePieceValue(Optional<bool> isVisible) : isVisibleInLibrary_(isVisible) {}
  std::string serialized() const override;
  const Optional<bool>& isVisibleInLibrary() const { return isVisibleInLibrary_; }

private:
  Optional<bool> isVisibleInLibrary_;
};

class DiskSizeGamePieceValue : public data_pieces::DataPieceValue {
public:
  DiskSizeGamePieceValue(DiskSizeImportState importState, Optional<std::uint64_t> diskSize,
                         Optional<std::string> diskDrive)
      : importState_(importState), diskSize_(diskSize), diskDrive_(std::move(diskDrive)) {}
  std::string serialized() const override;
  DiskSizeImportState importState() const { return importState_; }
  const Optional<std::uint64_t>& diskSize() const { return diskSize_; }
  const Optional<std::string>& diskDrive() const { return diskDrive_; }

private:
  DiskSizeImportState importState_;
  Optional<std::uint64_t> diskSize_;
  Optional<std::string> diskDrive_;
};

// {"localizations": [{"language": code, "scopes": [sorted]}...]} in language-table order, or null.
json::Object createLocalizationsObject(const Optional<std::map<Language, std::set<std::string>>>& localizations);

class ChangelogGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(changelog)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::string>& changelog);
};

class CurrentGameSessionGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(currentGameSession)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::chrono::minutes>& playTime);
};

class CurrentVersionGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(currentVersion)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::uint64_t>& buildId, const Optional<std::string>& versionName,
                const Optional<Language>& language);
};

class DelayedUpdateGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(delayedUpdate)
  using PlainGamePiece::PlainGamePiece;
  // The run-after time of the delayed update, absent when none is delayed.
  void setValue(const Optional<EpochTimePoint>& runAfter);
};

class InstallationDateGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(installationDate)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<EpochTimePoint>& date);
};

class LocalStateGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(localState)
  using PlainGamePiece::PlainGamePiece;
  // The value names of the installation and of the operation state.
  void setValue(const std::string& installationState, const std::string& operationState);
};

class LocalizationsGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(localizations)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const std::map<Language, std::set<std::string>>& localizations);
};

class MyAchievementsCountGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myAchievementsCount)
  explicit MyAchievementsCountGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {}
  void setValue(const Optional<std::uint32_t>& unlocked, const Optional<std::uint32_t>& all);
};

class IsDlcGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(isDlc)
  using PlainGamePiece::PlainGamePiece;
  const IsDlcGamePieceValue* value() const override { return &typedValueOf<IsDlcGamePieceValue>(*this); }
  void setValue(Optional<bool> isDlc);
};

class IsVisibleInLibraryGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(isVisibleInLibrary)
  using PlainGamePiece::PlainGamePiece;
  const IsVisibleInLibraryGamePieceValue* value() const override {
    return &typedValueOf<IsVisibleInLibraryGamePieceValue>(*this);
  }
  void setValue(Optional<bool> isVisible);
};

class DiskSizeGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(diskSize)
  using PlainGamePiece::PlainGamePiece;
  const DiskSizeGamePieceValue* value() const override { return &typedValueOf<DiskSizeGamePieceValue>(*this); }
  void setValue(DiskSizeGamePieceValue value);
};

// ---- Media, images, goodies and meta pieces ----

class ImagesGamePieceValue : public data_pieces::DataPieceValue {
public:
  using Images = std::map<std::string, Optional<std::string>>;
  ImagesGamePieceValue() = default;
  explicit ImagesGamePieceValue(Images images) : images_(std::move(images)) {}

  std::string serialized() const override;
  // Every member an entry; a null member an empty image.
  static std::unique_ptr<ImagesGamePieceValue> deserialize(const std::string& text);

  bool hasAllRequiredImages() const;
  bool hasAnyImage() const;
  bool hasImage(const std::string& type) const { return images_.count(type) != 0; }
  const Images& images() const { return images_; }
  void updateImage(const std::string& type, Optional<std::string> location) { images_[type] = std::move(location); }

private:
  Images images_;
};

// Exactly the three front-end types; those missing from `images` as empty images.
ImagesGamePieceValue::Images addEmptyImages(const std::map<std::string, std::string>& images);
std::map<std::string, std::string> withoutEmptyImages(const ImagesGamePieceValue::Images& images);

class ImagesGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(images)
  explicit ImagesGamePiece(fundamentals::GameReleaseKey key);
  bool hasValue() const override;
  const ImagesGamePieceValue* value() const override { return &typedValueOf<ImagesGamePieceValue>(*this); }
  bool isPartiallyFilled() const { return data_pieces::AbstractDataPiece::hasValue(); }
  // Adds front-end types the value has no entry for yet; existing entries stay.
  void setImagesIfNotDefinedAlready(const ImagesGamePieceValue::Images& images);
  void setImagesIfNotDefinedAlready(const std::map<std::string, std::string>& images);
};

json::Object mediaObject(const StoreMediaGamePiece::Value& media);

class MediaGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(media)
  using Value = StoreMediaGamePiece::Value;
  explicit MediaGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {}
  // Needs no user: the media are the same for everyone.
  bool hasValue() const override { return GamePiece::hasValue(); }
  void setValue(const Value& media);
};

class MetaGamePieceValue : public data_pieces::DataPieceValue {
public:
  using Texts = Optional<std::vector<std::string>>;
  MetaGamePieceValue(Optional<float> criticsScore, Texts genres, Texts themes, Texts developers, Texts publishers,
                     Optional<EpochTimePoint> firstReleaseDate);

  std::string serialized() const override;
  void mergeIntoSelf(const MetaGamePieceValue& other);
  void seal() { sealed_ = true; }
  bool isFullOrSealed() const;
  bool hasAnyValue() const;

  const Optional<float>& criticsScore() const { return criticsScore_; }
  const Texts& genres() const { return genres_; }
  const Texts& themes() const { return themes_; }
  const Texts& developers() const { return developers_; }
  const Texts& publishers() const { return publishers_; }
  const Optional<EpochTimePoint>& firstReleaseDate() const { return firstReleaseDate_; }

private:
  Optional<float> criticsScore_;
  Texts genres_;
  Texts themes_;
  Texts developers_;
  Texts publishers_;
  Optional<EpochTimePoint> firstReleaseDate_;
  bool sealed_ = false;
};

class MetaGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(meta)
  explicit MetaGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {}
  bool hasValue() const override;
  const MetaGamePieceValue* value() const override { return &typedValueOf<MetaGamePieceValue>(*this); }
  MetaGamePieceValue& mutableValue() { return typedValueOf<MetaGamePieceValue>(*this); }
  bool isPartiallyFilled() const { return data_pieces::AbstractDataPiece::hasValue(); }
  // The first value is copied in; later ones only fill its gaps.
  void setValue(const MetaGamePieceValue& value);
};

class GoodiesGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(goodies)
  using PlainGamePiece::PlainGamePiece;
  // The extras of the release and of its DLCs from the product details; without details, every
  // section null. Unreadable details are logged and leave the value as it was.
  void setValue(const Optional<website_data_legacy::ProductDetails>& details);
};

// ---- The user's own pieces ----

class MyAchievementsGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyAchievementsGamePieceValue(std::vector<client_base::Achievement> achievements)
      : achievements_(std::move(achievements)) {}
  // Achievements without API key or name are left out, with a warning.
  std::string serialized() const override;
  const std::vector<client_base::Achievement>& achievements() const { return achievements_; }
  // Appends the achievements whose identifier is not held yet.
  void mergeIntoSelf(const std::vector<client_base::Achievement>& achievements);
  void seal() { sealed_ = true; }
  bool isSealed() const { return sealed_; }

private:
  std::vector<client_base::Achievement> achievements_;
  bool sealed_ = false;
};

class MyIsHiddenGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyIsHiddenGamePieceValue(Optional<bool> isHidden) : myIsHidden_(isHidden) {}
  std::string serialized() const override;
  const Optional<bool>& myIsHidden() const { return myIsHidden_; }

private:
  Optional<bool> myIsHidden_;
};

class MyLastPlayedDateGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyLastPlayedDateGamePieceValue(Optional<EpochTimePoint> date) : date_(date) {}
  std::string serialized() const override;
  Optional<EpochTimePoint> lastPlayedDate() const { return date_; }
  // The first known date wins.
  void mergeIntoSelf(MyLastPlayedDateGamePieceValue&& other);

private:
  Optional<EpochTimePoint> date_;
};

class MyPlayTimeGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyPlayTimeGamePieceValue(Optional<std::chrono::minutes> playTime) : playTime_(playTime) {}
  std::string serialized() const override;
  std::int64_t totalPlayTime() const { return playTime_ ? playTime_->count() : 0; }
  const Optional<std::chrono::minutes>& playTime() const { return playTime_; }
  // A held non-zero play time stays; otherwise the other's state is taken over.
  void mergeIntoSelf(MyPlayTimeGamePieceValue&& other);

private:
  Optional<std::chrono::minutes> playTime_;
};

class MyRatingGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit MyRatingGamePieceValue(Optional<unsigned char> rating) : myRating_(rating) {}
  std::string serialized() const override;
  const Optional<unsigned char>& myRating() const { return myRating_; }

private:
  Optional<unsigned char> myRating_;
};

class MyAchievementsGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myAchievements)
  using PerUserGamePiece::PerUserGamePiece;
  bool hasValue() const override;
  const MyAchievementsGamePieceValue* value() const override {
    return &typedValueOf<MyAchievementsGamePieceValue>(*this);
  }
  MyAchievementsGamePieceValue& mutableValue() { return typedValueOf<MyAchievementsGamePieceValue>(*this); }
  bool isPartiallyFilled() const { return data_pieces::AbstractDataPiece::hasValue(); }
  void setValue(std::vector<client_base::Achievement> achievements);
};

class MyFriendsActivityGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myFriendsActivity)
  using PerUserGamePiece::PerUserGamePiece;
  void setValue(const std::string& text);
};

class MyIsHiddenGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myIsHidden)
  using PerUserGamePiece::PerUserGamePiece;
  const MyIsHiddenGamePieceValue* value() const override { return &typedValueOf<MyIsHiddenGamePieceValue>(*this); }
  void setValue(Optional<bool> isHidden);
};

class MyLastPlayedDateGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myLastPlayedDate)
  using PerUserGamePiece::PerUserGamePiece;
  const MyLastPlayedDateGamePieceValue* value() const override {
    return &typedValueOf<MyLastPlayedDateGamePieceValue>(*this);
  }
  void setValue(MyLastPlayedDateGamePieceValue value);
};

class MyPlayTimeGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myPlayTime)
  using PerUserGamePiece::PerUserGamePiece;
  const MyPlayTimeGamePieceValue* value() const override { return &typedValueOf<MyPlayTimeGamePieceValue>(*this); }
  void setValue(MyPlayTimeGamePieceValue value);
};

class MyRatingGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(myRating)
  using PerUserGamePiece::PerUserGamePiece;
  const MyRatingGamePieceValue* value() const override { return &typedValueOf<MyRatingGamePieceValue>(*this); }
  void setValue(Optional<unsigned char> rating);
};

class GamePiecesCollection;

// Gives the personal pieces of releases a source has no data for an explicitly empty value.
class NullifyGamePiecesVisitor : public GamePieceVisitor {
public:
  explicit NullifyGamePiecesVisitor(std::uint64_t userId) : userId_(userId) {}
  using GamePieceVisitor::process;
  // Every piece of the collection until the signal is raised.
  void process(const fundamentals::AbortSignal& abort, GamePiecesCollection& pieces);
  void visit(MyPlayTimeGamePiece& piece) override;
  void visit(MyLastPlayedDateGamePiece& piece) override;
  void visit(MyAchievementsGamePiece& piece) override;
  void visit(MyFriendsActivityGamePiece& piece) override;
  void visit(MyAchievementsCountGamePiece& piece) override;
  void visit(PriceGamePiece& piece) override;

private:
  std::uint64_t userId_;
};

// Sets the play time the game-play source fetched; the time moves out with the first visit.
class GameTimeVisitor : public GamePieceVisitor {
public:
  GameTimeVisitor(std::uint64_t userId, Optional<std::chrono::minutes> playTime)
      : userId_(userId), playTime_(playTime) {}
  void visit(MyPlayTimeGamePiece& piece) override;

private:
  std::uint64_t userId_;
  Optional<std::chrono::minutes> playTime_;
};

// Sets the last play of the user; a date the piece holds already stays.
class GameTouchVisitor : public GamePieceVisitor {
public:
  GameTouchVisitor(std::uint64_t userId, Optional<EpochTimePoint> lastPlayed) : userId_(userId), date_(lastPlayed) {}
  void visit(MyLastPlayedDateGamePiece& piece) override;

private:
  std::uint64_t userId_;
  Optional<EpochTimePoint> date_;
};

// Replaces the user's achievements, sealed unless a later source is to add the rest.
class AchievementsVisitor : public GamePieceVisitor {
public:
  AchievementsVisitor(std::uint64_t userId, std::vector<client_base::Achievement> achievements, bool leaveOpen)
      : userId_(userId), achievements_(std::move(achievements)), leaveOpen_(leaveOpen) {}
  void visit(MyAchievementsGamePiece& piece) override;

private:
  std::uint64_t userId_;
  std::vector<client_base::Achievement> achievements_;
  bool leaveOpen_;
};

// Copies the user's overrides of a release from its pieces into the information for the library
// service, taking the pieces over for the signed-in user.
class GamePiecesPusherVisitor : public GamePieceVisitor {
public:
  GamePiecesPusherVisitor(GameReleaseInformation& information, std::uint64_t userId)
      : information_(information), userId_(userId) {}
  void visit(MetaGamePiece& piece) override;
  void visit(MyIsHiddenGamePiece& piece) override;
  void visit(MyRatingGamePiece& piece) override;
  void visit(MyTagsGamePiece& piece) override;
  void visit(SortingTitleGamePiece& piece) override;
  void visit(SummaryGamePiece& piece) override;
  void visit(TitleGamePiece& piece) override;

private:
  GameReleaseInformation& information_;
  std::uint64_t userId_;
};

// ---- Operations, features, DLC and error pieces ----

enum class AvailableFeatures : std::uint32_t {
  None = 0,
  cloudSaves = 1,
  overlay = 2,
  cloudStorageBackupDownload = 4,
  changeBuild = 8,
  changeDlcs = 16,
  changeBranch = 32,
  changeLanguage = 128,
  showInstallationFolder = 256,
  importFolder = 512,
  verify = 1024,
  linkExecutable = 2048,
  unlinkExecutable = 4096,
  showScreenshotsFolder = 8192,
  downloadGoodies = 16384,
};

constexpr AvailableFeatures operator|(AvailableFeatures left, AvailableFeatures right) {
  return static_cast<AvailableFeatures>(static_cast<std::uint32_t>(left) | static_cast<std::uint32_t>(right));
}

// Flag to name, in flag order; built once.
const std::map<AvailableFeatures, std::string>& availableFeatureNames();
AvailableFeatures featuresFromProductConfiguration(const product_management::ProductConfiguration& configuration);

class AvailableFeaturesGamePieceValue : public data_pieces::DataPieceValue {
public:
  explicit AvailableFeaturesGamePieceValue(AvailableFeatures features) : features_(features) {}
  std::string serialized() const override;
  AvailableFeatures features() const { return features_; }
  void addFeatures(AvailableFeatures features) { features_ = features_ | features; }
  void seal() { sealed_ = true; }
  bool isSealed() const { return sealed_; }

private:
  AvailableFeatures features_;
  bool sealed_ = false;
};

class AvailableFeaturesGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(availableFeatures)
  using PlainGamePiece::PlainGamePiece;
  bool hasValue() const override;
  const AvailableFeaturesGamePieceValue* value() const override {
    return &typedValueOf<AvailableFeaturesGamePieceValue>(*this);
  }
  AvailableFeaturesGamePieceValue& mutableValue() { return typedValueOf<AvailableFeaturesGamePieceValue>(*this); }
  bool isPartiallyFilled() const { return data_pieces::AbstractDataPiece::hasValue(); }
  void setValue(AvailableFeatures features);
};

enum class UnavailableOperationReason : std::int32_t {
  isNotInstalled,
  isInstalled,
  isNotInstalling,
  isInstalling,
  isBeforeMovingFiles,
  isMovingFilesOrLater,
  operationFailedWithNonRetryError,
  isBeingModified,
  isNotBeingModified,
  isNotOwned,
  isOwned,
  noBuildsOnSelectedBranch,
  noBranches,
  isActivating,
  isNotActivating,
  noUpdateAvailable,
  isNotUpdating,
  isCloudSyncing,
  isNotCloudSyncing,
  hasScheduledJob,
  hasNoScheduledJob,
  installationBroken,
  isRunning,
  hasNoPrimaryPlayTask,
  isNotSyncable,
  platformDoesNotExist,
  platformDoesNotSupportOperation,
  isExecutableLinked,
  isExecutableNotLinked,
  cloudSyncHasNotFailed,
  noScreenshotsFolder,
  modsAreNotSupported,
};

std::string toString(UnavailableOperationReason reason);
std::ostream& operator<<(std::ostream& stream, UnavailableOperationReason reason);

class AvailableOperationsGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(availableOperations)
  using Operations = std::pair<product_management::AvailableOperations,
                               std::unordered_map<product_management::AvailableOperations, UnavailableOperationReason>>;
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Operations& operations);
};

class DlcsGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(dlcs)
  using PlainGamePiece::PlainGamePiece;
  void setValue(const Optional<std::vector<fundamentals::GameReleaseKey>>& dlcs);
};

class ErrorsGamePiece : public PlainGamePiece {
  TAVREL_GAME_PIECE_TYPE(errors)
  struct ErrorValue {
    product_management::ProductOperationError error;
    std::map<std::string, Poco::Dynamic::Var> errorData;
  };
  using PlainGamePiece::PlainGamePiece;
  void setValue(const std::vector<ErrorValue>& errors);
};

class FeatureSettingsGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(featureSettings)
  struct Value {
    Optional<std::uint64_t> selectedBuildId;
    Optional<std::string> selectedBranch;
    Optional<std::string> branchPassword;
    bool playTasksEnabled = false;
    bool autoUpdateEnabled = false;
    bool cloudStorageEnabled = false;
    bool overlayEnabled = false;
    bool desktopShortcut = false;
    std::unordered_set<sql_fundamentals::PlayTask> playTasks;
  };
  explicit FeatureSettingsGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {}
  void setValue(const Value& settings);
};

// The text with "branchPassword" null: what the cache keeps of a featureSettings value.
std::string withoutBranchPassword(const std::string& featureSettingsText);

class FriendsOwningGamePiece : public PerUserGamePiece {
  TAVREL_GAME_PIECE_TYPE(friendsOwning)
  using PerUserGamePiece::PerUserGamePiece;
  void setValue(const std::string& text);
};

#undef TAVREL_GAME_PIECE_TYPE

}  // namespace tavrel::user_library::internals
