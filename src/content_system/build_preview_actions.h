#pragma once
// The builds of a product as a page previews them: one chosen build with its languages and DLCs,
// or the whole list of builds.
//
//   publisher.publishAction<SendBuildsListPreviewDataAction>(key, password, buildsList);

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system {

struct Build {
  using PublicationTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

  std::uint64_t buildId = 0;
  fundamentals::Optional<std::string> branch;
  fundamentals::Optional<PublicationTime> datePublished;
  std::string versionName;
  bool isPublic = true;
  // Manifest generation of the build (1 or 2).
  std::uint8_t generation = 2;
  std::vector<std::string> tags;
  // URL formats of the build's repository manifest, first one first.
  std::vector<std::string> manifestUrls;
};

// The builds of one product, newest first as the content system lists them.
class BuildsList {
public:
  explicit BuildsList(fundamentals::ProductId productId, std::vector<Build> builds = {},
                      bool hasPrivateBranches = false, std::string parsedObject = {})
      : productId_(std::move(productId)),
        builds_(std::move(builds)),
        hasPrivateBranches_(hasPrivateBranches),
        parsedObject_(std::move(parsedObject)) {}
  const fundamentals::ProductId& productId() const { return productId_; }
  const std::vector<Build>& allBuilds() const { return builds_; }
  bool isEmpty() const { return builds_.empty(); }
  bool hasPrivateBranches() const { return hasPrivateBranches_; }
  // The content system's answer the list was read from, as compact JSON; empty when made here.
  const std::string& parsedObject() const { return parsedObject_; }

private:
  fundamentals::ProductId productId_;
  std::vector<Build> builds_;
  bool hasPrivateBranches_;
  std::string parsedObject_;
};

class SendBuildPreviewDataAction final
    : public communication::VisitedAction<SendBuildPreviewDataAction, communication::GameAction> {
public:
  SendBuildPreviewDataAction(fundamentals::GameReleaseKey key, fundamentals::Optional<std::uint64_t> buildId,
                             fundamentals::Optional<std::string> branch,
                             fundamentals::Optional<std::string> branchPassword, bool inGameLanguages,
                             std::set<fundamentals::language::Language> availableLanguages,
                             std::vector<fundamentals::GameReleaseKey> dlcs)
      : VisitedAction(std::move(key)),
        buildId_(buildId),
        branch_(std::move(branch)),
        branchPassword_(std::move(branchPassword)),
        inGameLanguages_(inGameLanguages),
        availableLanguages_(std::move(availableLanguages)),
        dlcs_(std::move(dlcs)) {}
  const fundamentals::Optional<std::uint64_t>& buildId() const { return buildId_; }
  const fundamentals::Optional<std::string>& branch() const { return branch_; }
  const fundamentals::Optional<std::string>& branchPassword() const { return branchPassword_; }
  bool inGameLanguages() const { return inGameLanguages_; }
  const std::set<fundamentals::language::Language>& availableLanguages() const { return availableLanguages_; }
  const std::vector<fundamentals::GameReleaseKey>& dlcs() const { return dlcs_; }

private:
  fundamentals::Optional<std::uint64_t> buildId_;
  fundamentals::Optional<std::string> branch_;
  fundamentals::Optional<std::string> branchPassword_;
  bool inGameLanguages_;
  std::set<fundamentals::language::Language> availableLanguages_;
  std::vector<fundamentals::GameReleaseKey> dlcs_;
};

class SendBuildsListPreviewDataAction final
    : public communication::VisitedAction<SendBuildsListPreviewDataAction, communication::GameAction> {
public:
  SendBuildsListPreviewDataAction(fundamentals::GameReleaseKey key, fundamentals::Optional<std::string> branchPassword,
                                  BuildsList buildsList)
      : VisitedAction(std::move(key)), branchPassword_(std::move(branchPassword)), buildsList_(std::move(buildsList)) {}
  const fundamentals::Optional<std::string>& branchPassword() const { return branchPassword_; }
  const BuildsList& buildsList() const { return buildsList_; }

private:
  fundamentals::Optional<std::string> branchPassword_;
  BuildsList buildsList_;
};

}  // namespace tavrel::content_system
