#include "content_system/content_system_api.h"

#include <fmt/format.h>

#include "content_system/diff_patches.h"
#include "content_system/secure_url_fetcher.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"

namespace tavrel::content_system {

fundamentals::Optional<json::Object> ContentSystemApi::diffPatchStatus(const fundamentals::ZarnGameReleaseKey& key,
                                                                       std::uint64_t sourceBuildId,
                                                                       std::uint64_t targetBuildId) const {
  auto request = internals::diffPatchStatusRequest(key, sourceBuildId, targetBuildId);
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::FiveAttempts, abort_,
                                         fundamentals::PauseSignal::nonPauseable_,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort_) return fundamentals::nullopt;
  if (!response.statusCode)
    throw content_system_base::ConnectionProblemError(fmt::format("No answer to {:uo}", request));
  const auto status = static_cast<std::int32_t>(*response.statusCode);
  if (status == 404) return fundamentals::nullopt;
  if (status != 200) {
    throw ServerProblemError(
        fmt::format("Http error for url {:uo}, response code: {}", request, internals::responseStatusText(response)),
        status);
  }
  fundamentals::Optional<json::Object> answer;
  try {
    answer = json::Object::fromBytes(response.content);
  } catch (const std::exception& cause) {
    throw content_system_base::ManifestDeserializationError(
        std::string("Problem deserializing response. Exception: ") + cause.what(), cause);
  }
  if (!answer) throw content_system_base::ManifestDeserializationError("Problem deserializing response.");
  return answer;
}

}  // namespace tavrel::content_system
