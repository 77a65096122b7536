#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "content_system/depot.h"
#include "content_system_base/content_system_errors.h"
#include "json/object.h"
#include "tests/support/thrown_message.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::ManifestParsingError;
using fundamentals::language::Language;
using fundamentals::platform::OperatingSystem;
using fundamentals::platform::OsBitness;
using ::testing::HasSubstr;

json::Object object(const std::string& text) { return *json::Object::parse(text); }

TEST(DepotRecordTest, ProductDepotReadsItsKeysAndPrintsOneLine) {
  const ProductDepot depot(object(
      R"({"productId": "1207", "size": 100, "manifest": "0123abcd", "os": ["osx", "nosuchos"], "osBitness": ["64", "16"],
          "languages": ["en-US", "xx-XX", "de"]})"));
  EXPECT_EQ(100u, depot.compressedSize());
  EXPECT_EQ("1207", depot.productId().str());
  EXPECT_EQ(std::vector<OsBitness>{OsBitness::bits64}, depot.bitnesses());
  EXPECT_EQ(2u, depot.languages().size());
  EXPECT_THAT(
      fmt::format("{}", depot),
      ::testing::StartsWith("(Product depot: ID=1207, manifest=0123abcd, compressed size=100, size=100, OSes=[osx108"));
  EXPECT_THAT(fmt::format("{}", depot), HasSubstr("bitnesses=[64], languages=[de-DE, en-US])"));

  const ProductDepot nullCompressed(
      object(R"({"productId": "1", "size": 7, "compressedSize": null, "manifest": "m", "languages": []})"));
  EXPECT_EQ(7u, nullCompressed.compressedSize());
  const ProductDepot compressed(
      object(R"({"productId": "1", "size": 7, "compressedSize": 3, "manifest": "m", "languages": []})"));
  EXPECT_EQ(3u, compressed.compressedSize());
}

TEST(DepotRecordTest, DependencyDepotPrintsEmptyExecutableAndChecksItsSignature) {
  const DependencyDepot depot(
      object(R"({"dependencyId": "MSVC2017", "size": 5, "manifest": "abcd1234", "languages": ["*"],
                 "signature": "c2lnbmF0dXJl"})"));
  EXPECT_EQ(
      "(Dependency depot: ID=MSVC2017, executable path='', executable arguments='', manifest=abcd1234, compressed "
      "size=5, size=5, OSes=[], bitnesses=[], languages=[en-ZZ], signature='c2lnbmF0dXJl')",
      fmt::format("{}", depot));
  const DependencyDepot withExecutable(
      object(R"({"dependencyId": "D", "size": 5, "manifest": "m", "languages": [], "signature": "c2ln",
                 "executable": {"path": "setup.exe"}})"));
  EXPECT_EQ("setup.exe", withExecutable.executablePath());
  EXPECT_EQ("", withExecutable.executableArguments());

  EXPECT_THROW(DependencyDepot(object(
                   R"({"dependencyId": "D", "size": 5, "manifest": "m", "languages": [], "signature": "c2 ln"})")),
               error_handling::TracedError);
}

TEST(DepotRecordTest, MissingOrMistypedKeysFailTheRecord) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"size": 1, "manifest": "m", "languages": []})",
       "Failed to locate JSON field 'productId'. Product depot object"},
      {R"({"productId": "1", "manifest": "m", "languages": []})", "Failed to locate JSON field 'size'. Depot object"},
      {R"({"productId": "1", "size": 1, "languages": []})", "Failed to locate JSON field 'manifest'. Depot object"},
      {R"({"productId": "1", "size": 1, "manifest": "m"})", "Failed to locate JSON field 'languages'. Depot object"},
      {R"({"productId": 1207, "size": 1, "manifest": "m", "languages": []})",
       "Cannot convert the value 'productId' in 'Product depot object'"},
      {R"({"productId": "1", "size": "big", "manifest": "m", "languages": []})", "Cannot convert the value 'size'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { ProductDepot{object(text)}; }), HasSubstr(message))
        << text;
  }
}

TEST(DepotRecordTest, MatchingBySystemFamilyBitnessAndLanguage) {
  const ProductDepot mac(object(
      R"({"productId": "1", "size": 1, "manifest": "m", "os": ["macOS Sonoma"], "osBitness": ["64"], "languages": ["fr-FR"]})"));
  const ProductDepot neutral(object(
      R"({"productId": "1", "size": 1, "manifest": "m", "os": ["windows"], "osBitness": ["32", "64"], "languages": ["*"]})"));
  const ProductDepot nowhere(object(R"({"productId": "1", "size": 1, "manifest": "m", "languages": ["*"]})"));
  const Language french("fr-FR");
  const Language german("de-DE");
  EXPECT_TRUE(depotMatches(mac, OperatingSystem::osx1015, OsBitness::bits64, french));
  EXPECT_FALSE(depotMatches(mac, OperatingSystem::osx1015, OsBitness::bits64, german));
  EXPECT_FALSE(depotMatches(mac, OperatingSystem::osx1015, OsBitness::bits32, french));
  EXPECT_FALSE(depotMatches(mac, OperatingSystem::win10, OsBitness::bits64, french));
  EXPECT_TRUE(depotMatches(neutral, OperatingSystem::win7, OsBitness::bits32, german));
  EXPECT_FALSE(depotMatches(neutral, OperatingSystem::macOSTahoe));
  EXPECT_FALSE(depotMatches(nowhere, OperatingSystem::osx1015, OsBitness::bits64, german));
  EXPECT_TRUE(depotMatches(nowhere, german));
}

}  // namespace
}  // namespace tavrel::content_system::internals
