#pragma once
// What a retrieval hands to the installation: the complete contents the product will have when
// the request ends (target) and the part of them this request downloaded; plus the build's
// repository manifest as far as the installation reads it.
//
//   RetrievedContents retrieved(std::move(target), std::move(downloaded));
//   manageProduct.install(downloadFolder, gameFolder, supportRoot, extras, globals, retrieved, pause);

#include <string>
#include <utility>

#include "content_system/product_contents.h"

namespace tavrel::content_system {

struct RetrievedContents {
  RetrievedContents(ProductContents target, ProductContents downloaded)
      : targetContents(std::move(target)), downloadedContents(std::move(downloaded)) {}

  ProductContents targetContents;
  ProductContents downloadedContents;
};

struct RepositoryManifest {
  // The manifest member "installDirectory": the game folder's name; empty when absent.
  std::string installDirectory;
};

}  // namespace tavrel::content_system
