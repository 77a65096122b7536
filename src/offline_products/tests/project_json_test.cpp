#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system_base/content_system_errors.h"
#include "json/json_error.h"
#include "json/object.h"
#include "offline_products/project_json.h"
#include "tests/support/thrown_message.h"

namespace tavrel::offline_products {
namespace {

using content_system_base::ManifestParsingError;
using testing::HasSubstr;

json::Object projectObject(const std::string& text) { return *json::Object::parse(text); }

const std::string depot = R"({"folder":"base/en","os":["osx"],"osBitness":["64"],"languages":["en-US"]})";

TEST(ProjectFile, ReadsProductsInIdOrderWithTheirDepotsInFileOrder) {
  const auto project = ProjectJson::parse(projectObject(R"({"project":{"baseProductId":9,"products":[
      {"productId":"9","depots":[)" + depot + R"(,{"folder":"common","languages":["*"]}]},
      {"productId":"10","depots":[]},
      {"productId":"9","depots":[]}]}})"));
  EXPECT_EQ(project.baseProductId, fundamentals::ProductId("9"));
  ASSERT_EQ(project.products.size(), 2u);
  const auto& first = *project.products.begin();
  EXPECT_EQ(first.productId, fundamentals::ProductId("10"));
  EXPECT_TRUE(first.depots.empty());
  const auto& second = *std::next(project.products.begin());
  ASSERT_EQ(second.depots.size(), 2u);
  EXPECT_EQ(second.depots[0].folder().string(), "base/en");
  EXPECT_EQ(second.depots[1].folder().string(), "common");
  EXPECT_THAT(fmt::format("{}", second.depots[0]), HasSubstr("(Project.json depot: path='"));
  EXPECT_TRUE(ProjectJson::parse(projectObject(R"({"project":{"baseProductId":"1","products":[]}})")).products.empty());
}

TEST(ProjectFile, RejectsIncompleteOrMisshapenProjects) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"other":1})", R"(Failed to locate JSON field 'project'. project.json: {"other":1})"},
      {R"({"project":[]})", "The value 'project' in 'project.json' is not an object"},
      {R"({"project":{"baseProductId":"1"}})", "Failed to locate JSON field 'products'. Project object"},
      {R"({"project":{"baseProductId":"1","products":{}}})",
       "The value 'products' in 'Project object' is not an array"},
      {R"({"project":{"products":[{"productId":"1","depots":[]}]}})",
       "Failed to locate JSON field 'baseProductId'. Project object"},
      {R"({"project":{"baseProductId":"1","products":[{"depots":[]}]}})",
       "Failed to locate JSON field 'productId'. Product object"},
      {R"({"project":{"baseProductId":"1","products":[{"productId":"1","depots":[{"languages":["en-US"]}]}]}})",
       "Failed to locate JSON field 'folder'. Project.json depot object"},
      // A depot folder is joined to the build's folder and must stay inside it.
      {R"({"project":{"baseProductId":"1","products":[{"productId":"1","depots":[
          {"folder":"/etc","languages":["en-US"]}]}]}})",
       "leaves the build's folder"},
      {R"({"project":{"baseProductId":"1","products":[{"productId":"1","depots":[
          {"folder":"a/../../b","languages":["en-US"]}]}]}})",
       "leaves the build's folder"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_THAT(test_support::messageOf<ManifestParsingError>([&] { ProjectJson::parse(projectObject(text)); }),
                HasSubstr(expected))
        << text;
  }
  EXPECT_THAT(test_support::messageOf<json::JsonError>(
                  [] { ProjectJson::parse(projectObject(R"({"project":{"baseProductId":"1","products":[3]}})")); }),
              HasSubstr("in 'Array' is not an object"));
}

}  // namespace
}  // namespace tavrel::offline_products
