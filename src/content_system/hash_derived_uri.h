#pragma once
// Paths derived from a content hash, as the CDNs store generation-2 content: the first two hex
// digits, the next two, then the whole hash.
//
//   createHashDerivedUri("0123abcd");                           // "01/23/0123abcd"
//   createHashDerivedUri("https://cdn/base?x=1", "0123abcd");   // "https://cdn/base/01/23/0123abcd"
//   parseHashDerivedUri("https://cdn/base/01/23/0123abcd");     // {"https://cdn/base/", "0123abcd"}
//
// Every failure is a `TracedError`.

#include <string>

namespace tavrel::content_system::internals {

struct HashDerivedUri {
  // The URI without the three hash segments and without its query.
  std::string baseUri;
  std::string hash;
};

std::string createHashDerivedUri(const std::string& hash);
std::string createHashDerivedUri(const std::string& baseUri, const std::string& hash);
HashDerivedUri parseHashDerivedUri(const std::string& uri);

}  // namespace tavrel::content_system::internals
