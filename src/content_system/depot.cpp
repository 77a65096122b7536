#include "content_system/depot.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "content_system_base/content_system_errors.h"
#include "fundamentals/enum_traits.h"
#include "json/object.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

using content_system_base::ManifestParsingError;
using fundamentals::language::Language;
using fundamentals::platform::OperatingSystem;
using fundamentals::platform::OsBitness;
using service_library::Logger;

namespace {

void addDepotOperatingSystems(const std::string& entry, std::vector<OperatingSystem>& systems) {
  namespace platform = fundamentals::platform;
  const auto addFamily = [&](bool (*inFamily)(OperatingSystem)) {
    for (const auto system : platform::supportedOperatingSystems()) {
      if (inFamily(system) && std::find(systems.begin(), systems.end(), system) == systems.end()) {
        systems.push_back(system);
      }
    }
  };
  if (entry == "osx" || entry == "mac") return addFamily(&platform::isMacOs);
  if (entry == "windows") return addFamily(&platform::isWindows);
  const auto system = fundamentals::enum_traits::EnumTraits<OperatingSystem>::tryFromValueName(entry);
  if (!system || *system == OperatingSystem::unsupported) {
    throw error_handling::TracedError("unknown operating system");
  }
  if (std::find(systems.begin(), systems.end(), *system) == systems.end()) systems.push_back(*system);
}

std::vector<std::string> depotTexts(const json::Object& depot, const std::string& key) {
  return depot.get<fundamentals::Optional<std::vector<std::string>>, ManifestParsingError>(key, "Depot object")
      .value_or(std::vector<std::string>{});
}

template <typename Value>
std::string depotListText(const Value& values) {
  std::vector<std::string> texts;
  for (const auto& value : values) texts.push_back(fmt::format("{}", value));
  return fmt::format("[{}]", fmt::join(texts, ", "));
}

bool sameSystemFamily(OperatingSystem left, OperatingSystem right) {
  namespace platform = fundamentals::platform;
  if (left == right) return true;
  if (left == OperatingSystem::unsupported || right == OperatingSystem::unsupported) return false;
  return (platform::isMacOs(left) && platform::isMacOs(right)) ||
         (platform::isWindows(left) && platform::isWindows(right));
}

}  // namespace

Depot::Depot(const json::Object& depot) {
  for (const auto& entry : depotTexts(depot, "os")) {
    try {
      addDepotOperatingSystems(entry, operatingSystems_);
    } catch (const std::exception& error) {
      Logger::Warning("OS conditional '{}' failed to be handled: {}", entry, error.what());
    }
  }
  for (const auto& entry : depotTexts(depot, "osBitness")) {
    const auto bitness = fundamentals::enum_traits::EnumTraits<OsBitness>::tryFromValueName(entry);
    if (!bitness) {
      Logger::Warning("Bitness conditional '{}' failed to be handled: {}", entry, "unknown bitness");
    } else if (std::find(bitnesses_.begin(), bitnesses_.end(), *bitness) == bitnesses_.end()) {
      bitnesses_.push_back(*bitness);
    }
  }
  for (const auto& code : depot.get<std::vector<std::string>, ManifestParsingError>("languages", "Depot object")) {
    try {
      languages_.insert(Language(code));
    } catch (const std::exception& error) {
      Logger::Warning("Failed to parse depot language '{}'. {}", code, error.what());
    }
  }
}

Depot::~Depot() = default;

std::string Depot::operatingSystemsText() const { return depotListText(operatingSystems_); }
std::string Depot::bitnessesText() const { return depotListText(bitnesses_); }

std::string Depot::languagesText() const {
  std::vector<std::string> codes;
  for (const auto& language : languages_) codes.push_back(language.code());
  return fmt::format("[{}]", fmt::join(codes, ", "));
}

bool depotMatches(const Depot& depot, OperatingSystem system) {
  return std::any_of(depot.operatingSystems().begin(), depot.operatingSystems().end(),
                     [&](OperatingSystem served) { return sameSystemFamily(served, system); });
}

bool depotMatches(const Depot& depot, OsBitness bitness) {
  return std::find(depot.bitnesses().begin(), depot.bitnesses().end(), bitness) != depot.bitnesses().end();
}

bool depotMatches(const Depot& depot, const Language& language) {
  return fundamentals::language::containsLanguageOrNeutral(depot.languages(), language);
}

bool depotMatches(const Depot& depot, OperatingSystem system, OsBitness bitness, const Language& language) {
  return depotMatches(depot, system) && depotMatches(depot, bitness) && depotMatches(depot, language);
}

namespace internals {

ContentSystemDepot::ContentSystemDepot(const json::Object& depot)
    : Depot(depot),
      size_(depot.get<std::uint64_t, ManifestParsingError>("size", "Depot object")),
      compressedSize_(
          depot.get<fundamentals::Optional<std::uint64_t>>("compressedSize", "Depot object").value_or(size_)),
      manifest_(depot.get<std::string, ManifestParsingError>("manifest", "Depot object")) {}

namespace {

std::string requiredDepotText(const json::Object& depot, const std::string& key, std::string_view description) {
  depot.verifyHasKey<ManifestParsingError>(key, description);
  const auto& value = depot.underlying().get(key);
  if (!value.isString()) {
    throw ManifestParsingError(json::internals::cannotConvertMessage(key, description, "string", value));
  }
  return value.extract<std::string>();
}

}  // namespace

ProductDepot::ProductDepot(const json::Object& depot)
    : ContentSystemDepot(depot), productId_(requiredDepotText(depot, "productId", "Product depot object")) {}

DependencyDepot::DependencyDepot(const json::Object& depot)
    : ContentSystemDepot(depot),
      dependencyId_(requiredDepotText(depot, "dependencyId", "Dependency depot object")),
      signature_(requiredDepotText(depot, "signature", "Dependency depot object")) {
  if (const auto executable =
          depot.get<fundamentals::Optional<json::Object>>("executable", "Dependency depot object")) {
    executableArguments_ = executable->get<fundamentals::Optional<std::string>>("arguments", "Object").value_or("");
    executablePath_ = executable->get<fundamentals::Optional<std::string>>("path", "Object").value_or("");
  }
}

std::ostream& operator<<(std::ostream& stream, const ProductDepot& depot) {
  return stream << fmt::format(
             "(Product depot: ID={}, manifest={}, compressed size={}, size={}, OSes={}, bitnesses={}, languages={})",
             depot.productId().str(), depot.manifest(), depot.compressedSize(), depot.size(),
             depot.operatingSystemsText(), depot.bitnessesText(), depot.languagesText());
}

std::ostream& operator<<(std::ostream& stream, const DependencyDepot& depot) {
  return stream << fmt::format(
             "(Dependency depot: ID={}, executable path='{}', executable arguments='{}', manifest={}, compressed "
             "size={}, size={}, OSes={}, bitnesses={}, languages={}, signature='{}')",
             depot.dependencyId(), depot.executablePath(), depot.executableArguments(), depot.manifest(),
             depot.compressedSize(), depot.size(), depot.operatingSystemsText(), depot.bitnessesText(),
             depot.languagesText(), depot.signature().encoded());
}

}  // namespace internals
}  // namespace tavrel::content_system
