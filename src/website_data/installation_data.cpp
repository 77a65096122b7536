#include "website_data/installation_data.h"

#include <array>
#include <string_view>

namespace tavrel::website_data {

namespace {

constexpr std::chrono::seconds installationDataLifetime{3600};

InstallationData::TimePoint installationDataNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

InstallationData::InstallationData() : createdAt(installationDataNow()) {}

InstallationData::InstallationData(fundamentals::ProductId id)
    : productId(std::move(id)),
      availableLanguages(productId, fundamentals::nullopt),
      createdAt(installationDataNow()) {}

bool InstallationData::isExpired() const { return isExpiredAt(installationDataNow()); }

bool InstallationData::isExpiredAt(TimePoint now) const { return now - createdAt > installationDataLifetime; }

}  // namespace tavrel::website_data

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::website_data::InstallationData::Result>::toValueName(
    const website_data::InstallationData::Result& result) {
  static constexpr std::array<std::string_view, 6> names{
      "Undefined", "BuildSelectionError", "ContentSystemError", "NoMatchingDepots", "Aborted", "Success"};
  return nameInSequence("InstallationData::Result", names, result);
}
