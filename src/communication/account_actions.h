#pragma once
// Actions about the store account, the signed-in user and the user's library: sign-in requests
// and results, the user and the releases the user owns or has through subscriptions, recently
// played releases and the scan of folders for installed games.
//
//   publisher.publishAction<ZarnLoginSuccessAction>(code);      // the code is a credential: never log it
//   void visit(const UserChangedAction& action) override { load(action.currentUser()); }

#include <cstdint>
#include <string>
#include <vector>

#include "communication/visited_action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::communication {

TAVREL_EMPTY_ACTION(ZarnRequestUserLoginAction);
TAVREL_EMPTY_ACTION(ZarnLoginPopupClosedAction);
TAVREL_EMPTY_ACTION(LoginTopLevelFrameLoadedAction);
TAVREL_EMPTY_ACTION(ZarnAuthenticationSuccessAction);
TAVREL_EMPTY_ACTION(ZarnAuthenticationFailureAction);
TAVREL_EMPTY_ACTION(ZarnLogoutUserAction);

class ZarnLoginSuccessAction final : public VisitedAction<ZarnLoginSuccessAction> {
public:
  explicit ZarnLoginSuccessAction(std::string code) : code_(std::move(code)) {}
  const std::string& code() const { return code_; }

private:
  std::string code_;
};

class UserChangedAction final : public VisitedAction<UserChangedAction> {
public:
  UserChangedAction(unsigned long long currentUser, std::vector<fundamentals::GameReleaseKey> ownedReleases,
                    std::vector<fundamentals::GameReleaseKey> subscriptionReleases)
      : currentUser_(currentUser),
        ownedReleases_(std::move(ownedReleases)),
        subscriptionReleases_(std::move(subscriptionReleases)) {}
  unsigned long long currentUser() const { return currentUser_; }
  const std::vector<fundamentals::GameReleaseKey>& ownedReleases() const { return ownedReleases_; }
  const std::vector<fundamentals::GameReleaseKey>& subscriptionReleases() const { return subscriptionReleases_; }

private:
  unsigned long long currentUser_;
  std::vector<fundamentals::GameReleaseKey> ownedReleases_;
  std::vector<fundamentals::GameReleaseKey> subscriptionReleases_;
};

class OwnedGameReleaseKeysChangedAction final : public VisitedAction<OwnedGameReleaseKeysChangedAction> {
public:
  OwnedGameReleaseKeysChangedAction(unsigned long long userId, std::vector<fundamentals::GameReleaseKey> keys,
                                    bool isOwned)
      : userId_(userId), keys_(std::move(keys)), isOwned_(isOwned) {}
  unsigned long long userId() const { return userId_; }
  const std::vector<fundamentals::GameReleaseKey>& keys() const { return keys_; }
  bool isOwned() const { return isOwned_; }

private:
  unsigned long long userId_;
  std::vector<fundamentals::GameReleaseKey> keys_;
  bool isOwned_;
};

class SubscribedGameReleaseKeysChangedAction final : public VisitedAction<SubscribedGameReleaseKeysChangedAction> {
public:
  SubscribedGameReleaseKeysChangedAction(unsigned long long userId, std::vector<fundamentals::GameReleaseKey> keys,
                                         bool inSubscription)
      : userId_(userId), keys_(std::move(keys)), inSubscription_(inSubscription) {}
  unsigned long long userId() const { return userId_; }
  const std::vector<fundamentals::GameReleaseKey>& keys() const { return keys_; }
  bool inSubscription() const { return inSubscription_; }

private:
  unsigned long long userId_;
  std::vector<fundamentals::GameReleaseKey> keys_;
  bool inSubscription_;
};

struct RecentlyPlayedRelease {
  fundamentals::GameReleaseKey key;
  std::string title;
  fundamentals::Optional<std::string> iconFileUrl;
};

class RecentlyPlayedReleasesChangedAction final : public VisitedAction<RecentlyPlayedReleasesChangedAction> {
public:
  explicit RecentlyPlayedReleasesChangedAction(std::vector<RecentlyPlayedRelease> releases)
      : releases_(std::move(releases)) {}
  const std::vector<RecentlyPlayedRelease>& releases() const { return releases_; }

private:
  std::vector<RecentlyPlayedRelease> releases_;
};

class RetrieveFriendsRecentPlaySessionsAction final : public VisitedAction<RetrieveFriendsRecentPlaySessionsAction> {
public:
  RetrieveFriendsRecentPlaySessionsAction() = default;

  // The web-UI command that asked for the sessions, for reporting its failure.
  static const std::string& frontendCommandName();
  Poco::JSON::Object frontendCommandArguments() const;
};

// Its names are what the web user interface reads.
enum class ScanAndImportState : std::int32_t { started = 0, aborted = 1, success = 2, error = 3 };

class ScanAndImportStateChangeAction final : public VisitedAction<ScanAndImportStateChangeAction> {
public:
  ScanAndImportStateChangeAction(ScanAndImportState state, fundamentals::Optional<unsigned int> count)
      : state_(state), count_(count) {}
  ScanAndImportState state() const { return state_; }
  // How many games the scan found, where the state has a number.
  const fundamentals::Optional<unsigned int>& count() const { return count_; }

private:
  ScanAndImportState state_;
  fundamentals::Optional<unsigned int> count_;
};

}  // namespace tavrel::communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::communication::ScanAndImportState> {
  static std::string toValueName(const communication::ScanAndImportState& value);
};
