#pragma once
// Fetching the store's older product documents and combining them with the copies cached in
// the product database. Everything blocks on the HTTP stack: call it from a worker thread.
//
//   auto all = getManyProductDetails(sender, abort, {ProductId("10"), ProductId("9")}, language,
//                                    false, "retrieveProductDetails for preview build of 10");
//   for (const auto& details : all) if (!details.empty()) show(details);
//
// `getManyProductDetails` answers every product of the set: first the stored records that are
// good enough (with extended members, or with basic members when limited details are allowed),
// then a downloaded record, or an empty one when the download failed, for each of the others.
// Downloaded records are stored; an empty record of a failed download is not, so it never
// replaces a stored copy.

#include <deque>
#include <set>
#include <string>

#include "fundamentals/language.h"
#include "fundamentals/product_id.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
}  // namespace tavrel::http

namespace tavrel::website_data_legacy {

// The full request ("products/{id}" with downloads, DLCs, related products and changelog): the
// plain document.
http::HttpRequest createDownloadProductDetailsRequest(const fundamentals::ProductId& productId,
                                                      const fundamentals::language::Language& language,
                                                      bool authenticated);
// The short request ("v1/games/{id}", never authenticated): the HAL document.
http::HttpRequest createDownloadProductDetailsRequest(const fundamentals::ProductId& productId,
                                                      const fundamentals::language::Language& language);

// The body of a 2xx answer; throws `TracedError` (logged as a warning) for anything else,
// an abort included. The full request is authenticated while a user is signed in.
std::string downloadProductDetails(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort,
                                   const fundamentals::ProductId& productId,
                                   const fundamentals::language::Language& language, bool full);

// Fails only when a database transaction cannot be opened.
std::deque<ProductDetails> getManyProductDetails(http::AuthenticatedRequestSender& sender,
                                                 const fundamentals::AbortSignal& abort,
                                                 const std::set<fundamentals::ProductId>& products,
                                                 const fundamentals::language::Language& language,
                                                 bool allowLimitedDetails, const std::string& callerName);

}  // namespace tavrel::website_data_legacy
