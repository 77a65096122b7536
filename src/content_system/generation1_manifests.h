#pragma once
// Generation-1 manifests: the repository manifest of a build (plain JSON with a "product"
// object), depot files reached through a per-build secure link ("open_link"), and their file
// entries, each one chunk at an offset inside a download blob.
//
//   auto manifest = internals::generation1::parseManifest(text);     // install directory + ".app"
//   for (const auto& depot : manifest.depots.values())
//     internals::generation1::fetchAndParseDepotFile(sender, abort, pause, depot, timestamp, support, contents);
//
// Every failure is an exception (`ManifestParsingError`, `ManifestDeserializationError`,
// `ServerProblemError`, download errors); an abort ends the work quietly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_system_base/generation2_files.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "json/object.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class HttpRequest;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::content_system {

class ProductContents;

namespace internals::generation1 {

struct RepositoryManifestContents {
  json::Object manifest;
  json::Array<json::Object> depots;
  // "installDirectory" of "product" with ".app" appended.
  std::string installDirectory;
};

RepositoryManifestContents parseManifest(const std::string& text);

// GET "open_link" with "path" = "manifests/{productId}/osx/{timestamp}".
http::HttpRequest createManifestDirectoryRequest(const fundamentals::ProductId& productId, std::uint64_t timestamp);
// The answer's "link"; empty when aborted.
std::string sendRequestAndObtainLinkWithProductId(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                                  const fundamentals::PauseSignal& pause,
                                                  const fundamentals::ProductId& productId, std::uint64_t timestamp);
// The depot file below the build's secure link; an empty object when aborted.
json::Object fetchDepot(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                        const fundamentals::PauseSignal& pause, const fundamentals::ProductId& productId,
                        std::uint64_t timestamp, const std::string& depotFileName);

// Adds every file of a game depot entry once to each product its "gameIDs" name (base or DLC);
// a redistributable entry ("redist") becomes a store-supplied dependency of the contents, read
// from the redistributables repository (a second one of the same name is ignored).
void fetchAndParseDepotFile(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                            const fundamentals::PauseSignal& pause, const json::Object& depot, std::uint64_t timestamp,
                            const std::vector<content_system_base::SupportInfo>& supportCommands,
                            ProductContents& contents);

// GET "open_link" with "path" = "redists/manifests/{timestamp}".
http::HttpRequest createRedistributableManifestsDirectoryRequest(std::uint64_t timestamp);
// Adds the files of every repository depot serving the dependency, below `targetDirectory`.
// Throws `ManifestParsingError` when the dependency names an installer that none of them holds.
void fetchAndParseRedistDepotManifest(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                      const fundamentals::PauseSignal& pause, const fundamentals::ProductId& productId,
                                      const json::Object& repository,
                                      const std::vector<content_system_base::SupportInfo>& supportCommands,
                                      content_system_base::ZarnSuppliedDependency& dependency,
                                      const std::string& targetDirectory);

// A file, directory or link of a depot file; with a target directory (redistributables) a
// dependency file or directory placed below it.
std::unique_ptr<content_system_base::ProductContentFile> toProductContentFile(
    const json::Object& entry, const std::vector<content_system_base::SupportInfo>& supportCommands,
    const fundamentals::Optional<std::string>& targetDirectory);

}  // namespace internals::generation1
}  // namespace tavrel::content_system
