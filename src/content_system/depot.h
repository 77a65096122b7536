#pragma once
// Depot records of generation-2 manifests: which systems, word sizes and languages a depot
// serves, and, for the game manifest's product depots and the dependency repository's depots,
// their sizes, the hash that names their manifest file and what else the record says.
//
//   internals::ProductDepot depot(depotObject);            // ManifestParsingError when incomplete
//   if (depotMatches(depot, platform::operatingSystem(), platform::osBitness(), language))
//     fetch(depot.manifest());
//   Logger::Info("{}", depot);   // "(Product depot: ID=1, manifest=..., ...)"
//
// "os" entries are system names ("osx1015", "macOS Sonoma") or the families "osx", "mac" and
// "windows"; "osBitness" entries "32" or "64"; "languages" language codes. Entries that cannot
// be read are logged and left out.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include <fmt/ostream.h>

#include "fundamentals/language.h"
#include "fundamentals/platform.h"
#include "fundamentals/product_id.h"
#include "security/signature.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::content_system {

class Depot {
public:
  virtual ~Depot() = 0;

  const std::vector<fundamentals::platform::OperatingSystem>& operatingSystems() const { return operatingSystems_; }
  const std::vector<fundamentals::platform::OsBitness>& bitnesses() const { return bitnesses_; }
  const std::set<fundamentals::language::Language>& languages() const { return languages_; }

  // "[a, b]" lists as depot descriptions print them; languages by code.
  std::string operatingSystemsText() const;
  std::string bitnessesText() const;
  std::string languagesText() const;

protected:
  // Throws `ManifestParsingError` when "languages" is missing.
  explicit Depot(const json::Object& depot);
  Depot(const Depot&) = default;
  Depot(Depot&&) = default;
  Depot& operator=(const Depot&) = default;
  Depot& operator=(Depot&&) = default;

private:
  std::vector<fundamentals::platform::OperatingSystem> operatingSystems_;
  std::vector<fundamentals::platform::OsBitness> bitnesses_;
  std::set<fundamentals::language::Language> languages_;
};

// A depot with no systems or no bitnesses matches nothing; the neutral language matches every
// language. For a macOS or Windows system any system of the same family counts.
bool depotMatches(const Depot& depot, fundamentals::platform::OperatingSystem system,
                  fundamentals::platform::OsBitness bitness, const fundamentals::language::Language& language);
bool depotMatches(const Depot& depot, fundamentals::platform::OperatingSystem system);
bool depotMatches(const Depot& depot, fundamentals::platform::OsBitness bitness);
bool depotMatches(const Depot& depot, const fundamentals::language::Language& language);

namespace internals {

class ContentSystemDepot : public Depot {
public:
  explicit ContentSystemDepot(const json::Object& depot);

  std::uint64_t size() const { return size_; }
  std::uint64_t compressedSize() const { return compressedSize_; }
  // The MD5 naming the depot's manifest file.
  const std::string& manifest() const { return manifest_; }

private:
  std::uint64_t size_;
  std::uint64_t compressedSize_;
  std::string manifest_;
};

class ProductDepot : public ContentSystemDepot {
public:
  explicit ProductDepot(const json::Object& depot);
  const fundamentals::ProductId& productId() const { return productId_; }

private:
  fundamentals::ProductId productId_;
};

class DependencyDepot : public ContentSystemDepot {
public:
  explicit DependencyDepot(const json::Object& depot);

  const std::string& dependencyId() const { return dependencyId_; }
  const std::string& executableArguments() const { return executableArguments_; }
  const std::string& executablePath() const { return executablePath_; }
  const security::Signature& signature() const { return signature_; }

private:
  std::string dependencyId_;
  std::string executableArguments_;
  std::string executablePath_;
  security::Signature signature_;
};

std::ostream& operator<<(std::ostream& stream, const ProductDepot& depot);
std::ostream& operator<<(std::ostream& stream, const DependencyDepot& depot);

}  // namespace internals
}  // namespace tavrel::content_system

template <>
struct fmt::formatter<tavrel::content_system::internals::ProductDepot> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::content_system::internals::DependencyDepot> : fmt::ostream_formatter {};
