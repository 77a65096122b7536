#pragma once
// Content files from the items of a generation-2 depot manifest.
//
//   fundamentals::Optional<std::string> sfcMd5;
//   auto container = generation2::extractSmallFilesContainer(depot, false, sfcMd5);
//   for (const auto& item : items)
//     files.push_back(generation2::toProductContentFile(item, supportCommands, sfcMd5,
//                                                       generation2::ProductContentFileType::Game,
//                                                       fundamentals::nullopt));
//
// Items are "DepotFile", "DepotDiff", "DepotDirectory" and "DepotLink"; files and patches carry
// their chunks in file order. Every failure is a `ManifestParsingError` except a "DepotDiff"
// item without an algorithm (`BadOptionalAccess`) and an unknown file type (`std::logic_error`).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_system_base/content_files.h"
#include "fundamentals/optional.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::content_system_base {

// A command that the product runs from its support files.
struct SupportInfo {
  std::string productId;
  std::string executablePath;
  std::string arguments;
};

// The first command whose executable path ends with `path` (exact, case-sensitive); null if none.
const SupportInfo* matchingSupportCommand(const std::vector<SupportInfo>& commands, const std::string& path);

// "xdelta3" exactly; anything else is `Unknown`.
DiffPatchAlgorithm diffPatchAlgorithmFromManifest(const std::string& text);
bool isSupportedDiffPatchAlgorithm(DiffPatchAlgorithm algorithm);

namespace generation2 {

// What a depot manifest is expected to hold.
enum class ProductContentFileType : std::int32_t { Game = 0, Dependency = 1, DiffPatch = 2 };

// "Game", "Dependency", "Diff patch"; throws `std::logic_error` for other numbers.
std::string description(ProductContentFileType type);

// The container of the depot object's "smallFilesContainer"; its MD5 is written to `md5`.
std::unique_ptr<SmallFilesContainer> extractSmallFilesContainer(const json::Object& depot, bool containsDiffPatches,
                                                                fundamentals::Optional<std::string>& md5);

std::unique_ptr<ProductContentFile> toProductContentFile(
    const json::Object& item, const std::vector<SupportInfo>& supportCommands,
    const fundamentals::Optional<std::string>& smallFilesContainerMd5, ProductContentFileType type,
    const fundamentals::Optional<DiffPatchAlgorithm>& algorithm);

}  // namespace generation2
}  // namespace tavrel::content_system_base
