#pragma once
// System tags in path texts of the store's data (cloud-save locations, extra paths of games
// installed outside the client): a leading tag such as <?DOCUMENTS?> stands for a folder of
// this machine.
//
//   system_tags::expandSystemTagsInPath("<?DOCUMENTS?>/Saves", fundamentals::nullopt);
//   // "<documents folder>/Saves"
//
// Tags: "APPLICATION_SUPPORT", "DOCUMENTS", "HOME" and "INSTALL" (the installation folder the
// caller passes). A text without a known tag at its very start comes back unchanged.

#include "fundamentals/optional.h"

#include <string>
#include <vector>

namespace tavrel::operating_system::system_tags {

// The tag names, in the order "APPLICATION_SUPPORT", "DOCUMENTS", "HOME", "INSTALL".
const std::vector<std::string>& systemTags();

// Throws `fundamentals::BadOptionalAccess` ("Optional has no value.") for "INSTALL" without an
// installation folder, and `file_system::PathError` when ".." in the rest of the text climbs out of the tag's folder,
// since store data must not aim a path anywhere on the machine.
std::string expandSystemTagsInPath(const std::string& path, const fundamentals::Optional<std::string>& installPath);

}  // namespace tavrel::operating_system::system_tags
