#pragma once
// Diff patches of an update: binary patches (xdelta3) that turn an installed file of the old
// build into the file of the new one. The retrieval finds the patch between two builds and
// reads its depots into contents of `DiffPatchFile`s; the merge decides which files of the
// download list are patched rather than downloaded whole.
//
//   internals::DiffPatchInformationRetrieval retrieval(sender, abort, pause);
//   auto patches = retrieval.fetch(productId, language, installedBuild, targetBuild, nullopt, nullopt);
//   internals::mergeDiffPatchIntoProductContents(patches, installed, download);
//
// A 404 of the patches service means there is no patch: the contents come back empty. The merge
// never throws: a patch that conflicts or whose hashes do not match is logged and dropped.

#include <cstdint>
#include <string>

#include "content_system/product_contents.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/platform.h"
#include "fundamentals/zarn_game_release_key.h"
#include "json/object.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class HttpRequest;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::content_system::internals {

// GET "products/{id}/patches" with "from_build_id", "to_build_id" and "_version" 4 (20 s, cacheable).
http::HttpRequest diffPatchManifestRequest(const fundamentals::ProductId& productId, std::uint64_t sourceBuildId,
                                           std::uint64_t targetBuildId);
// GET "products/{id}/patch_status" with the two build ids (authorized, 10 s, cacheable).
http::HttpRequest diffPatchStatusRequest(const fundamentals::ZarnGameReleaseKey& key, std::uint64_t sourceBuildId,
                                         std::uint64_t targetBuildId);

namespace generation2 {

class RawDiffPatchInformation {
public:
  RawDiffPatchInformation() = default;
  RawDiffPatchInformation(json::Object manifest, std::uint64_t fromBuildId, std::uint64_t toBuildId, std::string link)
      : manifest_(std::move(manifest)), fromBuildId_(fromBuildId), toBuildId_(toBuildId), link_(std::move(link)) {}

  json::Object manifest() const { return manifest_; }
  std::uint64_t fromBuildId() const { return fromBuildId_; }
  std::uint64_t toBuildId() const { return toBuildId_; }
  // Empty when there is no diff patch.
  const std::string& link() const { return link_; }

private:
  json::Object manifest_;
  std::uint64_t fromBuildId_ = 0;
  std::uint64_t toBuildId_ = 0;
  std::string link_;
};

// Checks the diff-patch manifest against the information and fetches its matching depots.
void fillDiffPatchContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                           const fundamentals::PauseSignal& pause, const fundamentals::language::Language& language,
                           const RawDiffPatchInformation& information, ProductContents& contents,
                           fundamentals::platform::OperatingSystem system, fundamentals::platform::OsBitness bitness);

}  // namespace generation2

class DiffPatchInformationRetrieval {
public:
  DiffPatchInformationRetrieval(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                const fundamentals::PauseSignal& pause)
      : sender_(sender), abort_(abort), pause_(pause) {}

  // Empty contents when there is no patch or when aborted; without a system or bitness the
  // running one's. Throws `TracedError` for an empty product id, the unknown language or a build 0.
  ProductContents fetch(const fundamentals::ProductId& productId, const fundamentals::language::Language& language,
                        std::uint64_t sourceBuildId, std::uint64_t targetBuildId,
                        const fundamentals::Optional<fundamentals::platform::OperatingSystem>& system,
                        const fundamentals::Optional<fundamentals::platform::OsBitness>& bitness) const;

private:
  generation2::RawDiffPatchInformation fetchRawInformation(const fundamentals::ProductId& productId,
                                                           std::uint64_t sourceBuildId,
                                                           std::uint64_t targetBuildId) const;

  http::RequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
};

// Gives game files of `download` whose patch applies to an unchanged installed file that
// patch's MD5 as their diff-patch hash, and adds the used patches and the patch containers.
void mergeDiffPatchIntoProductContents(const ProductContents& diffPatches, const ProductContents& installed,
                                       ProductContents& download);

}  // namespace tavrel::content_system::internals
