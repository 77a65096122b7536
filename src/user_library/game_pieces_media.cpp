#include "user_library/game_pieces.h"

#include "games_db_data/user_library_image.h"
#include "json/masking.h"
#include "user_library/deserialization_visitor.h"

namespace tavrel::user_library::internals {

namespace {

bool isFrontendImageType(const std::string& type) { return games_db::expectedFrontendImageTypes().count(type) != 0; }

bool hasContent(const MetaGamePieceValue::Texts& texts) { return texts && !texts->empty(); }

}  // namespace

std::string ImagesGamePieceValue::serialized() const {
  json::Object object;
  for (const auto& [type, location] : images_) {
    if (isFrontendImageType(type)) object.set(type, location);
  }
  return object.stringify();
}

std::unique_ptr<ImagesGamePieceValue> ImagesGamePieceValue::deserialize(const std::string& text) {
  Optional<json::Object> object;
  try {
    object = json::Object::parse(text);
  } catch (const std::exception& cause) {
    throw GamePieceDeserializationFailure(
        "Failed to parse '" + json::maskedJsonText(text) + "' as JSON to read the images game piece value.", cause);
  }
  Images images;
  // A null member is the empty image that `serialized` writes.
  for (const auto& type : object->keys()) {
    const auto& member = object->underlying().get(type);
    if (!member.isEmpty() && !member.isString()) {
      throw GamePieceDeserializationFailure("The image '" + type + "' in 'Images game piece value' is not a text.");
    }
    images[type] = object->get<Optional<std::string>, GamePieceDeserializationFailure>(type, "Images game piece value");
  }
  return std::make_unique<ImagesGamePieceValue>(std::move(images));
}

bool ImagesGamePieceValue::hasAllRequiredImages() const {
  for (const auto& type : games_db::expectedFrontendImageTypes()) {
    if (!hasImage(type)) return false;
  }
  return true;
}

bool ImagesGamePieceValue::hasAnyImage() const {
  for (const auto& type : games_db::expectedFrontendImageTypes()) {
    if (hasImage(type)) return true;
  }
  return false;
}

ImagesGamePieceValue::Images addEmptyImages(const std::map<std::string, std::string>& images) {
  ImagesGamePieceValue::Images result;
  for (const auto& type : games_db::expectedFrontendImageTypes()) {
    const auto found = images.find(type);
    result[type] = found == images.end() ? Optional<std::string>() : Optional<std::string>(found->second);
  }
  return result;
}

std::map<std::string, std::string> withoutEmptyImages(const ImagesGamePieceValue::Images& images) {
  std::map<std::string, std::string> result;
  for (const auto& [type, location] : images) {
    if (location) result.emplace(type, *location);
  }
  return result;
}

ImagesGamePiece::ImagesGamePiece(fundamentals::GameReleaseKey key) : PerUserGamePiece(std::move(key)) {
  storeValue(std::make_unique<ImagesGamePieceValue>());
}

bool ImagesGamePiece::hasValue() const {
  return UserGamePiece::hasValue() && typedValueOf<ImagesGamePieceValue>(*this).hasAllRequiredImages();
}

void ImagesGamePiece::setImagesIfNotDefinedAlready(const ImagesGamePieceValue::Images& images) {
  auto& held = typedValueOf<ImagesGamePieceValue>(*this);
  for (const auto& [type, location] : images) {
    if (isFrontendImageType(type) && !held.hasImage(type)) held.updateImage(type, location);
  }
}

void ImagesGamePiece::setImagesIfNotDefinedAlready(const std::map<std::string, std::string>& images) {
  setImagesIfNotDefinedAlready(ImagesGamePieceValue::Images(images.begin(), images.end()));
}

void MediaGamePiece::setValue(const Value& media) { storeJsonValue(*this, mediaObject(media)); }

MetaGamePieceValue::MetaGamePieceValue(Optional<float> criticsScore, Texts genres, Texts themes, Texts developers,
                                       Texts publishers, Optional<EpochTimePoint> firstReleaseDate)
    : criticsScore_(criticsScore),
      genres_(std::move(genres)),
      themes_(std::move(themes)),
      developers_(std::move(developers)),
      publishers_(std::move(publishers)),
      firstReleaseDate_(firstReleaseDate) {}

void MetaGamePieceValue::mergeIntoSelf(const MetaGamePieceValue& other) {
  if (&other == this) return;
  if (!criticsScore_) criticsScore_ = other.criticsScore_;
  for (auto [mine, theirs] : {std::pair{&developers_, &other.developers_}, std::pair{&themes_, &other.themes_},
                              std::pair{&publishers_, &other.publishers_}, std::pair{&genres_, &other.genres_}}) {
    if (!hasContent(*mine)) *mine = *theirs;
  }
  if (!firstReleaseDate_) firstReleaseDate_ = other.firstReleaseDate_;
}

bool MetaGamePieceValue::isFullOrSealed() const {
  return sealed_ || (criticsScore_ && hasContent(genres_) && hasContent(themes_) && hasContent(developers_) &&
                     hasContent(publishers_));
}

bool MetaGamePieceValue::hasAnyValue() const {
  return criticsScore_ || hasContent(genres_) || hasContent(themes_) || hasContent(developers_) ||
         hasContent(publishers_);
}

bool MetaGamePiece::hasValue() const {
  return UserGamePiece::hasValue() && typedValueOf<MetaGamePieceValue>(*this).isFullOrSealed();
}

void MetaGamePiece::setValue(const MetaGamePieceValue& value) {
  if (!isPartiallyFilled()) {
    storeValue(std::make_unique<MetaGamePieceValue>(value));
  } else {
    mutableValue().mergeIntoSelf(value);
  }
}

}  // namespace tavrel::user_library::internals
