#pragma once
// The user library's news for the pages: games-database data asked for by a query or by id,
// tag edits, chosen executables, and the friends' activity.
//
//   publisher.publishAction<EditTagsSucceededAction>(requestId);

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "games_db_data/game_ids.h"
#include "games_db_data/games_db_release.h"

namespace tavrel::user_library {

class SendGamesDataForQueryAction final : public communication::VisitedAction<SendGamesDataForQueryAction> {
public:
  SendGamesDataForQueryAction(std::string queriedTitle, std::vector<games_db::GamesDbGame> gamesData)
      : queriedTitle_(std::move(queriedTitle)), gamesData_(std::move(gamesData)) {}
  const std::string& queriedTitle() const { return queriedTitle_; }
  const std::vector<games_db::GamesDbGame>& gamesData() const { return gamesData_; }

private:
  std::string queriedTitle_;
  std::vector<games_db::GamesDbGame> gamesData_;
};

class SendGamesDataByIdAction final : public communication::VisitedAction<SendGamesDataByIdAction> {
public:
  using GamesById = std::map<games_db_data::GameId, fundamentals::Optional<games_db::GamesDbGame>>;
  explicit SendGamesDataByIdAction(GamesById games) : games_(std::move(games)) {}
  const GamesById& games() const { return games_; }

private:
  GamesById games_;
};

// Adds a release the user entered by hand (platform "generic") to the library; other keys are
// refused by the handler.
class AddToLibraryAction final : public communication::VisitedAction<AddToLibraryAction> {
public:
  explicit AddToLibraryAction(fundamentals::GameReleaseKey key) : key_(std::move(key)) {}
  const fundamentals::GameReleaseKey& key() const { return key_; }

private:
  fundamentals::GameReleaseKey key_;
};

// Removes a hand-entered release from the library and forgets what the client kept about it.
class RemoveFromLibraryAction final
    : public communication::VisitedAction<RemoveFromLibraryAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

// The page's edit of the user's tags: each tag text with its new text, or none to remove the tag.
class EditTagsAction final : public communication::VisitedAction<EditTagsAction> {
public:
  using Edits = std::vector<std::pair<std::string, fundamentals::Optional<std::string>>>;
  EditTagsAction(std::int64_t requestId, Edits edits) : requestId_(requestId), edits_(std::move(edits)) {}
  std::int64_t requestId() const { return requestId_; }
  const Edits& edits() const { return edits_; }

private:
  std::int64_t requestId_;
  Edits edits_;
};

struct EditTagsError {
  unsigned int code;
  std::set<fundamentals::GameReleaseKey> releases;
};

class EditTagsFailedAction final : public communication::VisitedAction<EditTagsFailedAction> {
public:
  EditTagsFailedAction(std::int64_t requestId, std::vector<EditTagsError> errors)
      : requestId_(requestId), errors_(std::move(errors)) {}
  std::int64_t requestId() const { return requestId_; }
  const std::vector<EditTagsError>& errors() const { return errors_; }

private:
  std::int64_t requestId_;
  std::vector<EditTagsError> errors_;
};

class EditTagsSucceededAction final : public communication::VisitedAction<EditTagsSucceededAction> {
public:
  explicit EditTagsSucceededAction(std::int64_t requestId) : requestId_(requestId) {}
  std::int64_t requestId() const { return requestId_; }

private:
  std::int64_t requestId_;
};

class ExecutableSelectedAction final : public communication::VisitedAction<ExecutableSelectedAction> {
public:
  ExecutableSelectedAction(fundamentals::GameReleaseKey key, std::uint32_t playTaskId,
                           fundamentals::Optional<std::string> executablePath)
      : key_(std::move(key)), playTaskId_(playTaskId), executablePath_(std::move(executablePath)) {}
  const fundamentals::GameReleaseKey& key() const { return key_; }
  std::uint32_t playTaskId() const { return playTaskId_; }
  const fundamentals::Optional<std::string>& executablePath() const { return executablePath_; }

private:
  fundamentals::GameReleaseKey key_;
  std::uint32_t playTaskId_;
  fundamentals::Optional<std::string> executablePath_;
};

// Asks for a file to link to the release as its custom primary play task.
class LinkExecutableAction final
    : public communication::VisitedAction<LinkExecutableAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

// Asks for the file of the play task of `playTaskId`.
class SelectExecutableAction final
    : public communication::VisitedAction<SelectExecutableAction, communication::GameAction> {
public:
  SelectExecutableAction(fundamentals::GameReleaseKey key, std::uint32_t playTaskId)
      : VisitedAction(std::move(key)), playTaskId_(playTaskId) {}
  std::uint32_t playTaskId() const { return playTaskId_; }

private:
  std::uint32_t playTaskId_;
};

// Forgets every executable the user linked to the release.
class RemoveExecutablesAction final
    : public communication::VisitedAction<RemoveExecutablesAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

class ExecutableFileLinkedAction final
    : public communication::VisitedAction<ExecutableFileLinkedAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

class RetrieveActivityFeedAction final
    : public communication::VisitedAction<RetrieveActivityFeedAction, communication::GameAction> {
public:
  RetrieveActivityFeedAction(fundamentals::GameReleaseKey key, fundamentals::Optional<std::string> lastPostId)
      : VisitedAction(std::move(key)), lastPostId_(std::move(lastPostId)) {}
  fundamentals::Optional<std::string> lastPostId() const { return lastPostId_; }

private:
  fundamentals::Optional<std::string> lastPostId_;
};

struct ActivityFeedResponse {
  enum class Reason : std::int32_t { Unknown = 0, UnknownGameReleaseKey = 1, Aborted = 2, Success = 3, Timeout = 4 };

  fundamentals::GameReleaseKey key;
  Reason reason = Reason::Unknown;
  fundamentals::Optional<std::int32_t> responseCode;
  fundamentals::Optional<std::string> content;
};

class ActivityFeedRetrievedAction final : public communication::VisitedAction<ActivityFeedRetrievedAction> {
public:
  explicit ActivityFeedRetrievedAction(ActivityFeedResponse response) : response_(std::move(response)) {}
  const ActivityFeedResponse& response() const { return response_; }

private:
  ActivityFeedResponse response_;
};

class FriendsRecentPlaySessionsRetrievedAction final
    : public communication::VisitedAction<FriendsRecentPlaySessionsRetrievedAction> {
public:
  explicit FriendsRecentPlaySessionsRetrievedAction(std::string friendsRecentPlaySessions)
      : friendsRecentPlaySessions_(std::move(friendsRecentPlaySessions)) {}
  // A JSON text, as the backend gave it.
  const std::string& friendsRecentPlaySessions() const { return friendsRecentPlaySessions_; }

private:
  std::string friendsRecentPlaySessions_;
};

}  // namespace tavrel::user_library

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::user_library::ActivityFeedResponse::Reason> {
  static std::string toValueName(const user_library::ActivityFeedResponse::Reason& value) {
    static constexpr std::array<std::string_view, 5> names{"Unknown", "UnknownGameReleaseKey", "Aborted", "Success",
                                                           "Timeout"};
    return nameInSequence("ActivityFeedResponse::Reason", names, value);
  }
};
