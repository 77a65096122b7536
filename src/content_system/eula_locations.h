#pragma once
// `EulaLocations` says where the licence agreements of a product are: the store's own agreement,
// one agreement per dependency the product installs, the developer's and a custom one. Any
// address may be empty when the product has no such agreement.
//
//   eula::EulaLocations locations;
//   locations.storeUrl = "https://www.example.com/eula";
//   locations.dependencies.push_back({"Runtime 2019", "https://runtime.example.com/eula"});

#include <string>
#include <vector>

namespace tavrel::content_system::eula {

struct DependencyEula {
  std::string title;
  std::string url;

  friend bool operator==(const DependencyEula&, const DependencyEula&) = default;
};

struct EulaLocations {
  std::string storeUrl;
  std::vector<DependencyEula> dependencies;
  std::string developerUrl;
  std::string customUrl;

  friend bool operator==(const EulaLocations&, const EulaLocations&) = default;
};

}  // namespace tavrel::content_system::eula
