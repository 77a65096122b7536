#pragma once
// The content system's service calls that are not part of a retrieval.
//
//   ContentSystemApi api(sender, abort);
//   if (auto status = api.diffPatchStatus(key, installedBuild, newestBuild)) show(*status);
//
// Calls block their thread; an abort gives no answer.

#include <cstdint>

#include "fundamentals/optional.h"
#include "fundamentals/zarn_game_release_key.h"
#include "json/object.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system {

class ContentSystemApi {
public:
  ContentSystemApi(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort)
      : sender_(sender), abort_(abort) {}

  // The patches service's JSON answer about a patch between two builds of the release; nothing
  // when the service has none (404) or when aborted. Other failures throw `ServerProblemError`
  // (no answer: `ConnectionProblemError`), an answer that is no JSON object
  // `ManifestDeserializationError`.
  fundamentals::Optional<json::Object> diffPatchStatus(const fundamentals::ZarnGameReleaseKey& key,
                                                       std::uint64_t sourceBuildId, std::uint64_t targetBuildId) const;

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
};

}  // namespace tavrel::content_system
