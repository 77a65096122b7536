#include <sstream>

#include <gtest/gtest.h>

#include "json/json_error.h"
#include "json/object.h"
#include "product_management/overlay_configuration.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;

json::Object overlayJson(const std::string& text) { return *json::Object::parse(text); }

OverlayConfiguration overlayOf(const std::string& text) {
  return OverlayConfiguration(ProductId("5"), overlayJson(text));
}

std::string textOf(const OverlayConfiguration& configuration) {
  std::ostringstream text;
  text << configuration;
  return text.str();
}

std::set<OverlayFlag> flags(std::initializer_list<const char*> texts) {
  std::set<OverlayFlag> result;
  for (const char* text : texts) result.emplace(text);
  return result;
}

TEST(OverlayConfigurationJsonTest, ReadsTheOverlayObject) {
  const OverlayConfiguration plain(ProductId("5"), true, OverlayInjectionMethod("default"), {});
  EXPECT_EQ(overlayOf(R"({"supported": true})"), plain);
  EXPECT_EQ(overlayOf(R"({"supported": true, "injection": null, "flags": null, "other": 1})"), plain);

  const auto full = overlayOf(R"({"supported": false, "injection": "eac_compatible", "flags": ["b", "a", "b"]})");
  EXPECT_FALSE(full.isSupported());
  EXPECT_EQ(full.injectionMethod().str(), "eac_compatible");
  EXPECT_EQ(full.flags(), flags({"a", "b"}));
  EXPECT_EQ(full, overlayOf(R"({"supported": false, "injection": "eac_compatible", "flags": ["a", "b"]})"));
  EXPECT_EQ(textOf(full), R"(Overlay supported=false using method 'eac_compatible', flags={"a", "b"})");
  EXPECT_EQ(textOf(plain), "Overlay supported=true using method 'default', flags={}");
}

TEST(OverlayConfigurationJsonTest, RefusesMalformedObjects) {
  for (const char* text :
       {R"({"injection": "default", "flags": []})", R"({"supported": true, "flags": "a"})", R"({"supported": null})"}) {
    EXPECT_THROW(overlayOf(text), json::JsonError) << text;
  }
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [] { OverlayConfiguration(ProductId(""), true, OverlayInjectionMethod("default"), {}); }),
            "Overlay configuration's product ID may not be empty");
}

class OverlayConfigurationTest : public test_fixtures::ProductDatabaseTest {
protected:
  OverlayConfigurationTest() { addConfigurationRow(5); }

  OverlayConfiguration read() {
    OverlayConfiguration stored(ProductId("5"));
    session() >> stored;
    return stored;
  }
};

TEST_F(OverlayConfigurationTest, StoresOnlyWhatChanged) {
  const auto first = overlayOf(R"({"supported": true, "injection": "unheard-of", "flags": ["a", "b"]})");
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(read(), first);

  const auto changes = totalChanges();
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(totalChanges(), changes);

  const auto dropped = overlayOf(R"({"supported": true, "injection": "unheard-of", "flags": ["b", "c"]})");
  EXPECT_EQ(dropped.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(read(), dropped);
  EXPECT_EQ(count("SELECT COUNT(*) FROM OverlayConfigurationFlags WHERE productId = 5;"), 2);

  const auto method = overlayOf(R"({"supported": false, "flags": ["b", "c"]})");
  EXPECT_EQ(method.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(read(), method);
}

TEST_F(OverlayConfigurationTest, RetrieveAndRemove) {
  OverlayConfiguration other(ProductId("6"), true, OverlayInjectionMethod("x"), flags({"kept"}));
  EXPECT_EQ(other.retrieve(session()), std::make_pair(DatabaseOperationResult::MissingEntity,
                                                      std::string("OverlayConfiguration for product '6' is missing")));
  EXPECT_EQ(other.flags(), flags({"kept"}));
  OverlayConfiguration keyless{ProductId("")};
  EXPECT_EQ(keyless.retrieve(session()).first, DatabaseOperationResult::InvalidData);
  EXPECT_EQ(keyless.store(session()).first, DatabaseOperationResult::InvalidData);

  session() << overlayOf(R"({"supported": true})");
  OverlayConfiguration withFlags(ProductId("5"), false, OverlayInjectionMethod("m"), flags({"old"}));
  session() >> withFlags;
  EXPECT_TRUE(withFlags.flags().empty());
  EXPECT_TRUE(withFlags.isSupported());

  session() << overlayOf(R"({"supported": true, "flags": ["a"]})");
  sql_fundamentals::deleteEntry(session(), OverlayConfiguration(ProductId("5")));
  EXPECT_FALSE(OverlayConfiguration(ProductId("5")).exists(session()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM OverlayConfigurationFlags;"), 0);
}

}  // namespace
}  // namespace tavrel::product_management
