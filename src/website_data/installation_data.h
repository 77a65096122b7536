#pragma once
// `InstallationData` is what the installation page learns about a product before the user
// installs it: icon, title, ownership, where the licence agreements are, the languages with
// their sizes and the outcome of preparing the data. The page handler answers the page's
// "FetchInstallationData" with it and reports success only for `Result::Success`.
//
//   InstallationData data(productId);
//   data.title = "Example";
//   data.languageSizes[language::Language("en-US")] = {downloadSize, compressedSize};
//   data.result = InstallationData::Result::Success;
//   if (data.isExpired()) prepareAgain();                 // older than one hour

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "content_system/available_product_languages.h"
#include "content_system/eula_locations.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/license_status.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/product_license.h"

namespace tavrel::website_data {

class InstallationData {
public:
  enum class Result : std::int32_t {
    Undefined = 0,
    BuildSelectionError = 1,
    ContentSystemError = 2,
    NoMatchingDepots = 3,
    Aborted = 4,
    Success = 5,
  };

  // Per language: the download size and the compressed size, 0 when unknown.
  using LanguageSizes = std::map<fundamentals::language::Language, std::pair<std::uint64_t, std::uint64_t>>;
  using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

  // Every field empty or false, result Undefined, made now.
  InstallationData();
  // The same for the product; its available languages are those of the product with no build.
  explicit InstallationData(fundamentals::ProductId productId);

  const fundamentals::ProductId& getId() const { return productId; }
  // More than one hour old; exactly one hour is not expired.
  bool isExpired() const;
  bool isExpiredAt(TimePoint now) const;

  // The address of the product's icon; empty when it has none.
  std::string icon;
  fundamentals::ProductId productId;
  std::string title;
  // The producer's own further text.
  std::string secondText;
  LanguageSizes languageSizes;
  content_system::AvailableProductLanguages availableLanguages;
  sql_fundamentals::ProductLicense license;
  std::map<fundamentals::GameReleaseKey, fundamentals::LicenseStatus> dlcLicenses;
  content_system::eula::EulaLocations eulaLocations;
  bool inGameLanguages = false;
  bool simplePath = false;
  Result result = Result::Undefined;
  TimePoint createdAt;
};

}  // namespace tavrel::website_data

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::website_data::InstallationData::Result> {
  static std::string toValueName(const website_data::InstallationData::Result& result);
};
