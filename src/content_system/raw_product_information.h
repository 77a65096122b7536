#pragma once
// What the content system told about a product's selected build, carried from the product
// information retrieval to the contents filling and the product information parsing; and one
// store-supplied dependency's depot manifest as downloaded. Both are plain values.
//
//   RawProductInformation raw;            // what an aborted retrieval gives: generation 0
//   raw.manifest = repository.manifest;
//   raw.depots = repository.depots;
//   raw.generation = 2;
//   dependencies.try_emplace(name, RawDependencyDepot{name, bytes, signature});   // first wins

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "content_system/build_preview_actions.h"
#include "json/object.h"

namespace tavrel::content_system {

struct RawProductInformation {
  BuildsList buildsList{fundamentals::ProductId{}};
  // Generation 1: the document with its "product" object; generation 2: the game manifest.
  json::Object manifest;
  json::Array<json::Object> depots;
  std::uint8_t generation = 0;
  std::uint64_t buildId = 0;
  // The URL format of the first manifest URL of the selected build.
  std::string manifestLink;
  std::unordered_set<std::string> tags;
  std::string versionName;
};

struct RawDependencyDepot {
  std::string name;
  // Still compressed, exactly as downloaded.
  std::string manifest;
  std::string signature;
};

// By dependency name, ascending; empty for generation-1 products.
using RawDependencyDepots = std::map<std::string, RawDependencyDepot>;

}  // namespace tavrel::content_system
