#include "user_library/game_pieces.h"

#include <fmt/format.h>

namespace tavrel::user_library::internals {

void storeJsonValue(data_pieces::AbstractDataPiece& piece, const json::Object& object) {
  piece.storeValue(std::make_unique<data_pieces::UniversalPieceValue>(object.stringify()));
}

namespace {

json::Array<json::Object> storeOperatingSystemsArray(const std::set<client_base::SupportedOperatingSystem>& systems,
                                                     bool withVersions) {
  json::Array<json::Object> array;
  for (const auto& system : systems) {
    json::Object element;
    element.set("name", system.name()).set("slug", system.slug());
    if (withVersions) element.set("versions", system.versions());
    array.add(element);
  }
  return array;
}

template <typename Entries>
json::Array<json::Object> storeIdNameArray(const Entries& entries) {
  json::Array<json::Object> array;
  for (const auto& entry : entries) array.add(json::Object().set("id", entry.id).set("name", entry.name));
  return array;
}

}  // namespace

json::Object operatingSystemsObject(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems,
                                    bool withVersions) {
  json::Object object;
  if (systems) {
    object.set("supported", storeOperatingSystemsArray(*systems, withVersions));
  } else {
    object.set("supported", json::NullOpt);
  }
  return object;
}

void PriceGamePiece::setValue(const Optional<Data>& data) {
  json::Object object;
  if (data) {
    object = data->priceObject;
    object.remove("productId");
    object.set("country", fmt::format("{}", data->country))
        .set("currency", fmt::format("{}", data->currency))
        .set("lowestPrice", data->lowestPrice);
  } else {
    for (const char* name : {"country", "currency", "discount", "lowestPrice", "price"})
      object.set(name, json::NullOpt);
  }
  storeJsonValue(*this, object);
}

void ProductLinksGamePiece::setValue(const ProductLinks& links) {
  storeJsonValue(
      *this,
      json::Object().set("forum", links.forum).set("productCard", links.productCard).set("support", links.support));
}

void ReviewScoreGamePiece::setValue(const Optional<website_data::ReviewScore>& score) {
  json::Object object;
  if (score) {
    object.set("score", json::Object().set("value", *score));
  } else {
    object.set("score", json::NullOpt);
  }
  storeJsonValue(*this, object);
}

void StoreFeaturesGamePiece::setValue(const std::vector<website_data::ProductDetails::Feature>& features) {
  storeJsonValue(*this, json::Object().set("features", storeIdNameArray(features)));
}

void StoreOsCompatibilityGamePiece::setValue(const Optional<std::set<client_base::SupportedOperatingSystem>>& systems) {
  storeJsonValue(*this, operatingSystemsObject(systems, false));
}

void StoreOsCompatibilityGamePiece::setValue(fundamentals::OsCompatibility compatibility) {
  setValue(Optional<std::set<client_base::SupportedOperatingSystem>>(
      client_base::SupportedOperatingSystem::fromOsCompatibility(compatibility)));
}

json::Object mediaObject(const StoreMediaGamePiece::Value& media) {
  json::Array<json::Object> videos;
  for (const auto& video : media.videos) {
    videos.add(json::Object()
                   .set("name", video.name)
                   .set("provider", video.provider)
                   .set("thumbnailId", video.thumbnailId)
                   .set("videoId", video.videoId));
  }
  return json::Object()
      .set("artworks", media.artworks)
      .set("isFromProductsApi", media.isFromProductsApi)
      .set("screenshots", media.screenshots)
      .set("videos", videos);
}

void StoreMediaGamePiece::setValue(const Value& media) { storeJsonValue(*this, mediaObject(media)); }

void StoreImagesGamePiece::setValue(const Optional<std::string>& logo, const Optional<std::string>& horizontalCover) {
  storeJsonValue(*this, json::Object().set("horizontalCover", horizontalCover).set("logo", logo));
}

void StoreTagsGamePiece::setValue(const std::vector<website_data::ProductDetails::Tag>& tags) {
  storeJsonValue(*this, json::Object().set("tags", storeIdNameArray(tags)));
}

void StoreProductStateGamePiece::setValue(const Optional<website_data::StoreProductState>& state) {
  json::Object object;
  if (state) {
    object.set("state", fundamentals::enum_traits::EnumTraits<website_data::StoreProductState>::toValueName(*state));
  } else {
    object.set("state", json::NullOpt);
  }
  storeJsonValue(*this, object);
}

std::string SubscriptionsGamePieceValue::serialized() const {
  json::Array<json::Object> array;
  for (const auto& name : subscriptions_) {
    array.add(json::Object().set("endDate", json::NullOpt).set("name", name.text).set("startDate", json::NullOpt));
  }
  return json::Object().set("subscriptions", array).stringify();
}

void SubscriptionsGamePiece::setValue(
    const std::set<external_platforms_fundamentals::SubscriptionName>& subscriptions) {
  storeValue(std::make_unique<SubscriptionsGamePieceValue>(subscriptions));
}

void IncludedInProductsGamePiece::setValue(
    const std::map<fundamentals::ProductId, std::pair<website_data::StoreProductState, bool>>& products) {
  json::Array<json::Object> array;
  for (const auto& [id, stateAndSecret] : products) {
    array.add(
        json::Object()
            .set("id", fmt::format("{}", id))
            .set("isSecret", stateAndSecret.second)
            .set("releaseStatus", fundamentals::enum_traits::EnumTraits<website_data::StoreProductState>::toValueName(
                                      stateAndSecret.first)));
  }
  storeJsonValue(*this, json::Object().set("products", array));
}

}  // namespace tavrel::user_library::internals
