#include "user_library/game_pieces.h"

#include "service_library/logger.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::user_library::internals {

namespace {

// How one section of the goodies reads its elements.
struct GoodiesSection {
  const char* name;
  const char* source;
  const char* context;
  bool numericId;
  bool hasLanguage;
  bool osRequired;
  bool hasOs;
  bool versionRequired;
  bool hasVersion;
};

constexpr GoodiesSection goodiesSections[] = {
    {"bonuses", "bonus_content", "bonus", true, false, false, false, false, false},
    {"installers", "installers", "installer", false, true, true, true, false, true},
    {"languagePacks", "language_packs", "languagePack", false, true, false, true, false, true},
    {"patches", "patches", "patch", false, true, true, true, true, true},
};

json::Object goodiesEntry(const GoodiesSection& section, const fundamentals::GameReleaseKey& key,
                          const json::Object& element) {
  const std::string_view context = section.context;
  json::Object entry;
  entry.set("gameReleaseKey", key.str());
  if (section.numericId) {
    entry.set("id", std::to_string(element.get<std::uint32_t>("id", context)));
  } else {
    entry.set("id", element.get<std::string>("id", context));
  }
  entry.set("name", element.get<std::string>("name", context));
  entry.set("size", element.get<Optional<std::uint64_t>>("total_size", context));
  if (section.hasLanguage) entry.set("language", Language(element.get<std::string>("language", context)).code());
  if (section.hasOs) {
    entry.set("os", section.osRequired ? Optional<std::string>(element.get<std::string>("os", context))
                                       : element.get<Optional<std::string>>("os", context));
  }
  if (section.hasVersion) {
    entry.set("version", section.versionRequired ? Optional<std::string>(element.get<std::string>("version", context))
                                                 : element.get<Optional<std::string>>("version", context));
  }
  return entry;
}

void fillGoodies(const fundamentals::GameReleaseKey& key, const json::Object& downloads, json::Object& goodies) {
  for (const auto& section : goodiesSections) {
    const auto elements = downloads.get<Optional<json::Array<json::Object>>>(section.source, "Object");
    if (!elements) {
      if (!goodies.has(section.name)) goodies.set(section.name, json::NullOpt);
      continue;
    }
    json::Array<json::Object> entries;
    if (goodies.has(section.name) && !goodies.isNull(section.name)) {
      entries = goodies.get<json::Array<json::Object>>(section.name);
    }
    for (const auto& element : elements->values()) entries.add(goodiesEntry(section, key, element));
    goodies.set(section.name, entries);
  }
}

fundamentals::GameReleaseKey zarnKey(const fundamentals::ProductId& productId) {
  return fundamentals::GameReleaseKey("zarn_" + productId.str());
}

json::Object goodiesOf(const website_data_legacy::ProductDetails& details) {
  json::Object goodies;
  if (!details.downloads) {
    throw error_handling::TracedError("Cannot extract goodies download game piece data when it's missing.");
  }
  Optional<json::Object> downloads;
  try {
    downloads = json::Object::parse(*details.downloads);
  } catch (const std::exception& cause) {
    throw error_handling::TracedError("Failed to extract goodies download game piece data.", cause);
  }
  fillGoodies(zarnKey(details.productId), *downloads, goodies);
  if (!details.dlcDownloads) return goodies;
  Optional<json::Array<json::Object>> dlcs;
  try {
    dlcs = json::Array<json::Object>::parse(*details.dlcDownloads);
  } catch (const std::exception& cause) {
    throw error_handling::TracedError("Failed to extract goodies download DLC game piece data.", cause);
  }
  for (std::size_t index = 0; index < dlcs->size(); ++index) {
    try {
      const auto dlc = dlcs->at(index);
      json::Object dlcDownloads;
      try {
        dlcDownloads = dlc.get<json::Object>("downloads", "Array");
      } catch (const std::exception& cause) {
        throw error_handling::TracedError("Failed to extract goodies download DLC missing downloads.", cause);
      }
      fillGoodies(zarnKey(fundamentals::ProductId(dlc.get<std::uint64_t>("id", "Array"))), dlcDownloads, goodies);
    } catch (const error_handling::TracedError&) {
      throw;
    } catch (const std::exception& cause) {
      throw error_handling::TracedError("Failed to extract goodies download DLC game piece data.", cause);
    }
  }
  return goodies;
}

}  // namespace

void GoodiesGamePiece::setValue(const Optional<website_data_legacy::ProductDetails>& details) {
  try {
    if (details) {
      storeJsonValue(*this, goodiesOf(*details));
    } else {
      json::Object goodies;
      fillGoodies(key, json::Object(), goodies);
      storeJsonValue(*this, goodies);
    }
  } catch (const std::exception& error) {
    service_library::Logger::Error("Failed to set goodies game piece. {}", error.what());
  }
}

}  // namespace tavrel::user_library::internals
