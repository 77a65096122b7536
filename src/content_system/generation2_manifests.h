#pragma once
// Generation-2 manifests: every manifest file lies on a CDN under a hash-derived path as
// zlib-compressed JSON named by the MD5 of its compressed bytes. This is where such files are
// downloaded, checked (MD5, then the signature of dependency manifests), inflated and parsed,
// where the repository (game) manifest of a build is read, and where a depot manifest's items
// become the content files of a `ProductContents`.
//
//   auto manifest = generation2::parseManifest(text);      // depots, install directory, ...
//   internals::ProductDepot depot(manifest.depots.at(0));
//   generation2::fetchAndParseDepotFile(sender, abort, pause, depot, cdnBase, supportCommands, contents,
//                                       ProductContentFileType::Game, fundamentals::nullopt);
//
// Signatures are checked with the content system's public key, a deployment value installed
// once with `setDepotManifestPublicKey`; without it no signature verifies.
//
// Every failure is an exception (`ManifestHashError`, `ManifestParsingError`,
// `ManifestDeserializationError`, `FailedDecompressionError`, download errors); an abort is
// not: the functions then return empty results and add nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "content_system_base/generation2_files.h"
#include "fundamentals/optional.h"
#include "json/object.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class HttpRequest;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::security {
class RsaPublicKey;
class Signature;
}  // namespace tavrel::security

namespace tavrel::content_system {

class ProductContents;

void setDepotManifestPublicKey(const security::RsaPublicKey& key);
// True when the signature is an RSA (PKCS #1 v1.5, SHA-256) signature of `data` under the
// installed key; false otherwise, also when no key is installed.
bool verifyDepotManifest(const std::string& data, const security::Signature& signature);

namespace internals {

class ProductDepot;

// GET of a manifest or depot file (100 s, content encoding "identity": the bytes as stored).
http::HttpRequest createManifestOrDepotFileRequest(const std::string& url);

// The body of a GET of `url` (100 s, content encoding "identity"); empty when aborted. No answer
// throws `ConnectionProblemError`, a status other than 200 or an empty body `ServerProblemError`.
std::string downloadSingleRepository(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const std::string& url);

// The JSON object of a manifest text; `ManifestDeserializationError` "{errorPrefix}{text}" otherwise.
json::Object deserializeManifestContent(const std::string& text, const std::string& errorPrefix);

// The text of `key` in the JSON answer to `request` (ten attempts); empty when aborted. No answer
// throws `ConnectionProblemError`, a failed or empty one `ServerProblemError`, a body that is no
// JSON object `ManifestDeserializationError`.
std::string sendRequestAndObtainLink(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const http::HttpRequest& request,
                                     const std::string& key);
// The plain JSON document at `url`; an empty object when aborted.
json::Object fetchAndParseManifestFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                       const fundamentals::PauseSignal& pause, const std::string& url);

struct ManifestFetchResult {
  json::Object manifest;
  // As downloaded, still compressed.
  std::string bytes;
};

// Download, MD5 (lower-case hex, compared exactly), signature when given, inflate, parse: in
// that order, nothing inflated before the checks pass. Empty when aborted.
fundamentals::Optional<ManifestFetchResult> fetchDecompressVerifyAndDeserializeManifestFile(
    http::RequestSender& sender, const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
    const std::string& url, const std::string& expectedMd5,
    const fundamentals::Optional<security::Signature>& signature);

namespace generation2 {

struct RepositoryManifestContents {
  json::Object manifest;
  json::Array<json::Object> depots;
  std::string installDirectory;
  bool scriptInterpreter = false;
};

RepositoryManifestContents parseManifest(const std::string& text);

// Adds the depot's small-files container (if any) and then its items, in order, under the
// depot's product id; files added before a failure stay in `contents`.
void fetchAndParseDepotFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                            const fundamentals::PauseSignal& pause, const ProductDepot& depot,
                            const std::string& baseUrl,
                            const std::vector<content_system_base::SupportInfo>& supportCommands,
                            ProductContents& contents, content_system_base::generation2::ProductContentFileType type,
                            const fundamentals::Optional<content_system_base::DiffPatchAlgorithm>& algorithm);

// The "open_link" request whose answer's "link" is the base URL of dependency manifests.
http::HttpRequest createDependencyManifestsDirectoryRequest();

}  // namespace generation2
}  // namespace internals
}  // namespace tavrel::content_system
