#pragma once
// The store web site's news list in the user's language, read page by page up to a limit.
//
//   WebsiteApi website(sender, abortSignal);
//   json::Array<json::Object> items = website.news(language, 5);   // at most 5 items, as sent
//
// A failed page throws `ResponseFetcherError`; an abort returns what was collected.

#include <cstdint>
#include <string>

#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"
#include "json/object.h"

namespace tavrel::fundamentals::language {
class Language;
}  // namespace tavrel::fundamentals::language

namespace tavrel::backend_apis {

class WebsiteApi : public http::ResponseFetcher {
public:
  using ResponseFetcher::ResponseFetcher;

  // A limit of 0 lists nothing, without asking the site.
  json::Array<json::Object> news(const fundamentals::language::Language& language, std::uint64_t limit);
};

http::HttpRequest newsRequest(const fundamentals::language::Language& language,
                              const fundamentals::Optional<std::string>& pageToken, std::uint64_t limit);

}  // namespace tavrel::backend_apis
