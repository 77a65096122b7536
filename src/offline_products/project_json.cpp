#include "offline_products/project_json.h"

#include <filesystem>
#include <ostream>

#include <Poco/JSON/Array.h>

#include "content_system_base/content_system_errors.h"
#include "json/object.h"

namespace tavrel::offline_products {

using content_system_base::ManifestParsingError;

namespace {

file_system::Path depotFolder(const json::Object& depot) {
  const auto text = depot.get<std::string, ManifestParsingError>("folder", "Project.json depot object");
  // The folder is joined to the build's folder: it must not lead anywhere else.
  const std::filesystem::path folder(text);
  bool climbs = false;
  for (const auto& part : folder) climbs = climbs || part == "..";
  if (folder.is_absolute() || folder.has_root_directory() || climbs) {
    throw ManifestParsingError("The depot folder '" + text + "' leaves the build's folder.");
  }
  return file_system::Path(text);
}

std::vector<json::Object> objectsOf(const json::Array<json::Object>& array) {
  std::vector<json::Object> objects;
  for (std::size_t index = 0; index < array.size(); ++index) {
    objects.push_back(json::internals::convertFromVar<json::Object>(
        array.underlying().get(static_cast<unsigned>(index)), "", "Array"));
  }
  return objects;
}

}  // namespace

ProjectJsonDepot::ProjectJsonDepot(const json::Object& depot) : Depot(depot), folder_(depotFolder(depot)) {}

ProjectJsonDepot::~ProjectJsonDepot() = default;

std::ostream& operator<<(std::ostream& stream, const ProjectJsonDepot& depot) {
  return stream << fmt::format("(Project.json depot: path='{:n}', OSes={}, bitnesses={}, languages={})", depot.folder(),
                               depot.operatingSystemsText(), depot.bitnessesText(), depot.languagesText());
}

ProjectJson::Product::Product(fundamentals::ProductId productId, std::vector<ProjectJsonDepot> depots)
    : productId(std::move(productId)), depots(std::move(depots)) {}

ProjectJson::ProjectJson(fundamentals::ProductId baseProductId, std::set<Product> products)
    : baseProductId(std::move(baseProductId)), products(std::move(products)) {}

ProjectJson ProjectJson::parse(const json::Object& root) {
  const auto project = root.get<json::Object, ManifestParsingError>("project", "project.json");
  std::set<Product> products;
  const auto productArray = project.get<json::Array<json::Object>, ManifestParsingError>("products", "Project object");
  for (const auto& product : objectsOf(productArray)) {
    std::vector<ProjectJsonDepot> depots;
    const auto depotArray = product.get<json::Array<json::Object>, ManifestParsingError>("depots", "Product object");
    for (const auto& depot : objectsOf(depotArray)) depots.emplace_back(depot);
    auto productId = product.get<std::string, ManifestParsingError>("productId", "Product object");
    products.emplace(fundamentals::ProductId(std::move(productId)), std::move(depots));
  }
  auto baseProductId = project.get<std::string, ManifestParsingError>("baseProductId", "Project object");
  return ProjectJson(fundamentals::ProductId(std::move(baseProductId)), std::move(products));
}

}  // namespace tavrel::offline_products
