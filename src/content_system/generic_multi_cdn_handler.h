#pragma once
// Downloads one document (a manifest, a repository file) from whichever CDN of a list answers.
//
//   GenericMultiCdnHandler handler(sender, abort, pause, 10, 10);
//   QByteArray body = handler.makeRequest(repositoryRequest, contentRequest, "Fetch Dependencies repository");
//   QByteArray manifest = handler.makeRequest(manifestRequest, build.cdns, "Fetch selected manifest for product 1");
//
// The content request keeps its method, headers and time-out but goes to the CDN's URL, and
// always without the user's access token: CDNs are other parties' hosts. Failures throw
// `ServerProblemError`; an abort gives an empty body.

#include <cstdint>
#include <string>

#include <QByteArray>

#include "content_system/cdn_choice.h"
#include "content_system/secure_url_fetcher.h"

namespace tavrel::content_system::internals::multi_cdn {

class GenericMultiCdnHandler {
public:
  GenericMultiCdnHandler(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                         const fundamentals::PauseSignal& pause, std::uint8_t secureLinkAttempts,
                         std::uint32_t defaultMaxFails);

  // Asks the content system for the CDN list with `cdnListRequest`, then as the second form.
  QByteArray makeRequest(http::HttpRequest& cdnListRequest, const http::HttpRequest& contentRequest,
                         const std::string& description);
  QByteArray makeRequest(const http::HttpRequest& contentRequest, CdnList cdns, const std::string& description);

private:
  http::RequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
  std::uint8_t secureLinkAttempts_;
  std::uint32_t defaultMaxFails_;
  MultiCdnRetryCounter counter_;
  SecureUrlFetcher fetcher_;
};

}  // namespace tavrel::content_system::internals::multi_cdn
