#pragma once
// Checks that every manifest parser applies to what the content system sends: required keys,
// and install paths and link targets that must stay inside the game folder.
//
//   json::verifyFieldNotNull("Depot object", depot, "items");   // ManifestParsingError otherwise
//   auto path = content_system_base::checkedInstallPath(item.get<std::string>("path"));
//   content_system_base::checkLinkTarget(path, item.get<std::string>("target"));
//
// Manifests come from the network: a path that names a place outside the game folder would
// make the installation write there, so such a manifest is refused as a whole.

#include <string>
#include <string_view>

namespace tavrel::json {
class Object;

// Returns when the key is present with a non-null value; throws `ManifestParsingError`
// "JSON Field '{key}' is null (or does not exist). {description}: {object}" otherwise.
void verifyFieldNotNull(std::string_view description, const Object& object, const std::string& key);
}  // namespace tavrel::json

namespace tavrel::content_system_base {

// The path with one leading "/" removed; throws `ManifestParsingError` when what is left is
// absolute (also a drive letter or "\\" at the front) or has a ".." segment.
std::string checkedInstallPath(std::string_view path);
// Throws `ManifestParsingError` unless `target`, taken relative to the folder of the link at
// `linkPath` (already checked), stays inside the game folder.
void checkLinkTarget(std::string_view linkPath, std::string_view target);

}  // namespace tavrel::content_system_base
