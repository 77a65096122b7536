#pragma once
// The backend's external-accounts service: which accounts on other platforms the signed-in store
// user has linked. Every call blocks its thread (an operation's producer) until the answer came.
//
//   ExternalAccountsApi api(sender, abortSignal);
//   try {
//     const ExternalAccount account = api.getExternalAccount(SupportedPlatform("steam"));
//   } catch (const http::UnexpectedHttpStatus& error) {
//     if (error.status == http::HttpStatusCode::NotFound) ...   // no account linked there
//   }
//
// An answer without a status or outside 200 to 299 is `http::UnexpectedHttpStatus`; a request
// that got no answer is `http::ResponseFetcherError`.

#include "external_platforms/plugin_actions.h"
#include "fundamentals/supported_platform.h"
#include "http/response_fetcher.h"

namespace tavrel::external_platforms {

class ExternalAccountsApi : private http::ResponseFetcher {
public:
  ExternalAccountsApi(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal);
  ~ExternalAccountsApi() override;

  // Throws `TracedError` "Given external platform ({}) isn't valid." for the store's own, the
  // generic and the unknown platform, before sending anything.
  ExternalAccount getExternalAccount(const fundamentals::SupportedPlatform& platform);

private:
  http::AuthenticatedRequestSender& sender_;
};

}  // namespace tavrel::external_platforms
