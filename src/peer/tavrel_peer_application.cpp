#include "peer/tavrel_peer_application.h"

#include <json/value.h>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_thread.h"

namespace tavrel::peer {

namespace {

// What remote content may not decide: where the service's control file is written, where the
// game's credentials and tokens are sent, and where local data is kept.
constexpr const char* kLocalOnlyMembers[] = {"communication_service", "local_app_data_path", "auth_web_api"};

}  // namespace

TavrelPeerApplication::TavrelPeerApplication(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                             zarn_1_92_2::ITimeProvider* clock)
    : ApplicationBase(std::move(loggerRoot), clock) {}

TavrelPeerApplication::~TavrelPeerApplication() {
  facadeContext_.reset();
  internalThread_.reset();
  user_.reset();
  remoteConfiguration_.reset();
}

void TavrelPeerApplication::SetRemoteConfiguration(const zarn_1_92_2::JsonObject& document) {
  remoteConfiguration_ = document;
}

void TavrelPeerApplication::SetUser(const common_1_92_2::UserID& user) { user_ = user; }

void TavrelPeerApplication::CreateInternalThreadAndFacadeContext() {
  facadeContext_ = std::make_shared<facade::FacadeContext>(GetLoggerRoot(), this);
  internalThread_ = std::make_shared<InternalThread>(GetLoggerRoot(), this);
}

bool TavrelPeerApplication::PerformAdditionalConfiguration(
    const std::shared_ptr<TavrelPeerConfiguration>& configuration) {
  if (!remoteConfiguration_) return true;
  std::optional<std::string> version;
  if (!remoteConfiguration_->Get("version", version, false)) version.reset();
  GetLogger().Debug("Applying remote configuration (version: %s)", version ? version->c_str() : "not set");
  zarn_1_92_2::JsonObject content;
  if (!remoteConfiguration_->Get("content", content, true)) return true;
  bool complete = ApplyContent(*configuration, content, "generic");
  if (!user_) return complete;
  if (auto userContent = FindUserOverride(content)) {
    complete = ApplyContent(*configuration, *userContent, "user") && complete;
  }
  return complete;
}

bool TavrelPeerApplication::ApplyContent(TavrelPeerConfiguration& configuration, zarn_1_92_2::JsonObject& content,
                                         const char* what) {
  GetLogger().Debug("Applying %s content from remote configuration", what);
  GetLogger().Raw(content.ToString());
  // A copy of its own, so the stored document keeps every member for the next rebuild.
  zarn_1_92_2::JsonObject applied;
  applied.Patch(content);
  for (const char* member : kLocalOnlyMembers) {
    if (!applied.GetRawValue().isMember(member)) continue;
    GetLogger().Warning("Remote configuration cannot set '%s'; skipped", member);
    applied.GetRawValue().removeMember(member);
  }
  return configuration.ReadFromJson(applied, true);
}

std::optional<zarn_1_92_2::JsonObject> TavrelPeerApplication::FindUserOverride(zarn_1_92_2::JsonObject& content) {
  zarn::JsonArray overrides;
  if (!content.Get("user_overrides", overrides, true)) return std::nullopt;
  for (std::uint32_t index = 0; index < overrides.GetLength(); ++index) {
    zarn_1_92_2::JsonObject entry;
    if (!overrides.Get(index, entry)) continue;
    zarn::JsonArray users;
    if (!entry.Get("user_ids", users, true)) continue;
    bool listed = false;
    for (std::uint32_t position = 0; position < users.GetLength() && !listed; ++position) {
      std::string text;
      common_1_92_2::UserID user;
      listed = users.Get(position, text) && common_1_92_2::UserID::Parse(text, user) && user == *user_;
    }
    if (!listed) continue;
    zarn_1_92_2::JsonObject userContent;
    // The first override that lists the user ends the search, with or without content.
    if (!entry.Get("content", userContent, true)) return std::nullopt;
    return userContent;
  }
  return std::nullopt;
}

}  // namespace tavrel::peer
