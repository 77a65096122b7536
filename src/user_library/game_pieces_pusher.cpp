#include "user_library/game_pieces_pusher.h"

#include <exception>
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fundamentals/string_algorithms.h"
#include "http/request_sender.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_pieces.h"
#include "user_library/game_release_information.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {

using fundamentals::GameReleaseKey;
using service_library::Logger;

namespace {

// Ordered, so that requests leave in release order.
using InformationTable = std::map<GameReleaseKey, GameReleaseInformation>;
using ImageTable = std::map<GameReleaseKey, std::set<OverridableImage>>;
using UnsetHandler = std::function<void(const GameReleaseKey&, const std::unordered_set<std::string>&)>;

GameReleaseInformation& informationOf(InformationTable& table, const GameReleaseKey& key) {
  return table.try_emplace(key, key).first->second;
}

std::string joinedKeys(const ReleaseKeys& keys) {
  std::vector<std::string> texts;
  for (const auto& key : keys) texts.push_back(key.str());
  return fundamentals::string_algorithms::join(texts, "', '");
}

std::unordered_map<std::string, UnsetHandler> unsetHandlers(InformationTable& informations, ImageTable& images) {
  const auto unsetField = [&informations](auto field) {
    return [&informations, field](const GameReleaseKey& key, const std::unordered_set<std::string>&) {
      (informationOf(informations, key).*field).unset();
    };
  };
  return {
      {titleGamePieceName, unsetField(&GameReleaseInformation::title)},
      {summaryGamePieceName, unsetField(&GameReleaseInformation::summary)},
      {sortingTitleGamePieceName, unsetField(&GameReleaseInformation::sortingTitle)},
      {myTagsGamePieceName, unsetField(&GameReleaseInformation::tags)},
      {myRatingGamePieceName, unsetField(&GameReleaseInformation::rating)},
      {myIsHiddenGamePieceName, unsetField(&GameReleaseInformation::hidden)},
      {metaGamePieceName,
       [&informations](const GameReleaseKey& key, const std::unordered_set<std::string>& names) {
         auto& information = informationOf(informations, key);
         if (names.contains("developers")) information.developers.unset();
         if (names.contains("themes")) information.themes.unset();
         if (names.contains("genres")) information.genres.unset();
         if (names.contains("publishers")) information.publishers.unset();
         if (names.contains("releaseDate")) information.releaseDate.unset();
       }},
      {imagesGamePieceName,
       [&images](const GameReleaseKey& key, const std::unordered_set<std::string>& names) {
         if (names.contains("background")) images[key].insert(OverridableImage::Background);
         if (names.contains("verticalCover")) images[key].insert(OverridableImage::VerticalCover);
         if (names.contains("squareIcon")) images[key].insert(OverridableImage::SquareIcon);
       }},
  };
}

}  // namespace

GamePiecesPusher::GamePiecesPusher(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort)
    : sender_(sender), abort_(abort) {}

void GamePiecesPusher::push(GamePiecesCollection& pieces, const ReleaseKeys& groupKeys, const OverridesToUnset& unset) {
  if (abort_) return;
  InformationTable informations;
  ImageTable images;
  for (auto& [key, ofKey] : pieces.allKeyProcessors()) {
    GamePiecesPusherVisitor visitor(informationOf(informations, key), sender_.userId());
    ofKey.foreachPiece(abort_, GamePiecesCollection::Visitor(
                                   [&visitor](std::unique_ptr<GamePiece>& piece) { visitor.process(*piece); }));
  }
  const auto handlers = unsetHandlers(informations, images);
  for (const auto& [key, ofKey] : unset) {
    if (abort_) break;
    for (const auto& [type, names] : ofKey) {
      if (abort_) break;
      const auto handler = handlers.find(type);
      if (handler == handlers.end()) {
        Logger::Warning("Unknown piece id for unsetting overrides: {}.", type);
        continue;
      }
      handler->second(key, names);
    }
  }

  TavrelLibraryApi api(sender_, abort_);
  // A group command's overrides are held under its first release and go to all of its releases
  // in one request; whatever the push holds for other releases is sent release by release.
  if (!groupKeys.empty()) {
    if (const auto group = informations.find(groupKeys.front()); group != informations.end()) {
      try {
        api.update(groupKeys, group->second, GameInformationSource::Manual);
        emit releasesDataUpdateSuccess(groupKeys);
      } catch (const std::exception& error) {
        Logger::Error("Releases ('{}') data uploading failed. Error: {}", joinedKeys(groupKeys), error.what());
        emit releasesDataUpdateFailure(groupKeys);
      }
      informations.erase(group);
    }
    if (const auto group = images.find(groupKeys.front()); group != images.end()) {
      for (const auto image : group->second) {
        try {
          api.deleteImages(groupKeys, image);
          emit imagesUpdateSuccess(groupKeys, image);
        } catch (const std::exception& error) {
          Logger::Error("Deleting images for releases '{}' failed. Error: {}", joinedKeys(groupKeys), error.what());
          emit imagesUpdateFailure(groupKeys, image);
        }
      }
      images.erase(group);
    }
  }
  for (const auto& [key, information] : informations) {
    if (abort_) break;
    const ReleaseKeys one{key};
    try {
      api.update(information, GameInformationSource::Manual);
      emit releasesDataUpdateSuccess(one);
    } catch (const std::exception& error) {
      Logger::Error("Pushing game pieces for '{}' failed: {}", key.str(), error.what());
      emit releasesDataUpdateFailure(one);
    }
  }
  for (const auto& [key, ofKey] : images) {
    if (abort_) break;
    const ReleaseKeys one{key};
    for (const auto image : ofKey) {
      try {
        api.deleteImage(key, image);
        emit imagesUpdateSuccess(one, image);
      } catch (const std::exception& error) {
        Logger::Error("Deleting image '{}' for '{}' failed: {}",
                      fundamentals::enum_traits::EnumTraits<OverridableImage>::toValueName(image), key.str(),
                      error.what());
        emit imagesUpdateFailure(one, image);
      }
    }
  }
}

std::atomic<std::uint64_t> PushGamePiecesTask::nextId_{0};

PushGamePiecesTask::PushGamePiecesTask(http::AuthenticatedRequestSender& sender, GamePiecesCollection pieces,
                                       ReleaseKeys groupKeys, OverridesToUnset unset)
    : id_(nextId_++),
      sender_(sender),
      pieces_(std::move(pieces)),
      groupKeys_(std::move(groupKeys)),
      unset_(std::move(unset)) {}

const std::string& PushGamePiecesTask::idString() const {
  static const std::string name = "PushGamePiecesTask";
  return name;
}

scheduling::ReactionToAnonymousMode PushGamePiecesTask::reactionToAnonymousMode() const {
  return scheduling::ReactionToAnonymousMode::Abort;
}

scheduling::SubSystemId PushGamePiecesTask::subSystemId() const { return scheduling::SubSystemId::gamePieces; }

bool PushGamePiecesTask::isPeriodicallyScheduled() const { return false; }

scheduling::ScheduledTaskId PushGamePiecesTask::scheduledTaskId() const {
  return scheduling::ScheduledTaskId(fmt::format("{} {}", idString(), id_), GameReleaseKey());
}

void PushGamePiecesTask::doWorkImpl() {
  GamePiecesPusher pusher(sender_, abort_);
  std::size_t unsetCount = 0;
  for (const auto& [key, ofKey] : unset_) unsetCount += ofKey.size();
  Logger::Info("Setting overrides for {} game piece(s) and unsetting overrides for {} game piece(s).", pieces_.size(),
               unsetCount);
  pusher.push(pieces_, groupKeys_, unset_);
  Logger::Info("Setting and unsetting overrides finished.");
}

void PushGamePiecesTask::onAuthLost() { abort(fundamentals::AbortReason::AuthLost); }

void PushGamePiecesTask::abort(fundamentals::AbortReason reason) { abort_.signal(reason); }

}  // namespace tavrel::user_library::internals
