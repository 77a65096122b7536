#pragma once
// Stand-in for the platform's application bundles: a folder presented as one item, whose
// information dictionary ("Contents/Info.plist", an XML property list) names its version.
//
//   if (auto version = bundle::infoDictionaryValue("/Apps/Game.app", "CFBundleShortVersionString"))
//     use(*version);

#include <optional>
#include <string>

namespace tavrel::platform::bundle {

// True for a folder that the platform presents as one item: its name carries a bundle
// extension (".app", ".bundle", ".framework", ".plugin") or it holds "Contents/Info.plist".
bool isPackage(const std::string& path);

// True when the bundle can be opened: a folder exists at the path.
bool canOpen(const std::string& path);

// The text value of a top-level key of the bundle's information dictionary; empty when the
// bundle, its dictionary or the key is missing, or the dictionary cannot be read.
std::optional<std::string> infoDictionaryValue(const std::string& path, const std::string& key);

}  // namespace tavrel::platform::bundle
