#pragma once
// The project file ("project.json") of a build: its base product and, per product, the depots
// with the folder of each depot's files. `ProjectJson::parse` reads an already parsed root
// object; reading the file is the caller's.
//
//   const auto project = ProjectJson::parse(*json::Object::parse(text));   // ManifestParsingError when invalid
//   for (const auto& product : project.products) ...

#include <iosfwd>
#include <set>
#include <vector>

#include <fmt/ostream.h>

#include "content_system/depot.h"
#include "file_system/path.h"
#include "fundamentals/product_id.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::offline_products {

class ProjectJsonDepot : public content_system::Depot {
public:
  // The folder must be relative and stay inside the build's folder.
  explicit ProjectJsonDepot(const json::Object& depot);
  ~ProjectJsonDepot() override;

  const file_system::Path& folder() const { return folder_; }

private:
  file_system::Path folder_;
};

std::ostream& operator<<(std::ostream& stream, const ProjectJsonDepot& depot);

class ProjectJson {
public:
  struct Product {
    Product(fundamentals::ProductId productId, std::vector<ProjectJsonDepot> depots);

    bool operator<(const Product& other) const { return productId < other.productId; }

    fundamentals::ProductId productId;
    std::vector<ProjectJsonDepot> depots;
  };

  ProjectJson(fundamentals::ProductId baseProductId, std::set<Product> products);

  static ProjectJson parse(const json::Object& root);

  fundamentals::ProductId baseProductId;
  std::set<Product> products;
};

}  // namespace tavrel::offline_products

template <>
struct fmt::formatter<tavrel::offline_products::ProjectJsonDepot> : fmt::ostream_formatter {};
