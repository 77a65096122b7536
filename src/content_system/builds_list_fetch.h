#pragma once
// The builds list of a product from the content system: GET "products/{id}/os/osx/builds" with
// "generation" 2 and "_version" 2, and the branch password when one is given.
//
//   bool unknownManifest = false;
//   auto builds = fetchProductBuildsList(sender, abort, productId, password, unknownManifest);
//   if (!builds) ... unknownManifest tells a 404 from other failures
//
// The answer read here: {"items": [{"build_id", "generation", "branch", "version_name",
// "public", "tags", "urls": [{"url_format"}]}], "has_private_branches"}; "build_id" and
// "generation" are required in each item, the rest optional. The password never appears in a
// log line or an error text.

#include <string>

#include "content_system/build_preview_actions.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system {

// The list on HTTP 200; nothing otherwise (also when aborted), with `unknownManifest` set on 404.
// A 200 whose body cannot be read throws `ManifestParsingError`.
fundamentals::Optional<BuildsList> fetchProductBuildsList(http::AuthenticatedRequestSender& sender,
                                                          const fundamentals::AbortSignal& abort,
                                                          const fundamentals::ProductId& productId,
                                                          const fundamentals::Optional<std::string>& branchPassword,
                                                          bool& unknownManifest);

}  // namespace tavrel::content_system
