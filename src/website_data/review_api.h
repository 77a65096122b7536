#pragma once
// The store's reviews service: the average rating of one of the store's own products.
//
//   ReviewApi api(sender, abortSignal);             // one per call, on the stack
//   if (auto score = api.averageRating(GameReleaseKey(ProductId("42")))) show(*score);
//
// Blocks the calling thread for the whole exchange: never call it on the user-interface thread.

#include "fundamentals/optional.h"
#include "fundamentals/zarn_game_release_key.h"
#include "http/response_fetcher.h"
#include "website_data/store_locale.h"

namespace tavrel::website_data {

class ReviewApi : public http::ResponseFetcher {
public:
  using ResponseFetcher::ResponseFetcher;
  ~ReviewApi() override = default;

  // Empty when the service rates the product zero or less. Throws `ResponseFetcherError` for
  // any answer but 200 (an abort included) and `JsonError` for a body without a number "value".
  fundamentals::Optional<ReviewScore> averageRating(const fundamentals::ZarnGameReleaseKey& key);
};

namespace http_request {

// GET https://{reviews host}/v1/products/{id}/averageRating with the access token, 10 s, ETag cache.
http::HttpRequest averageRatingRequest(const fundamentals::ZarnGameReleaseKey& key);

}  // namespace http_request

}  // namespace tavrel::website_data
