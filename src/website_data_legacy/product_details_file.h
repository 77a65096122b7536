#pragma once
// The older stand-alone file of product documents, "productdetails.db" in the client's storage
// folder: an SQLite table ProductDetails whose rows hold a plain store document ("details"),
// when it was stored ("timestamp", milliseconds since the epoch) and its language code
// ("language"). The client only reads it, as an import source kept apart from the product
// database.
//
//   for (auto& details : readProductDetailsFromStorageDb(productDetailsDbPath())) import(details);

#include <string>
#include <vector>

#include "website_data_legacy/product_details.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::website_data_legacy {

std::string productDetailsDbPath();
std::string productDetailsTestDbPath();

// The records of the rows in row order. Never throws: the first row that cannot be read ends the
// reading with one error line, and the records read before it are returned.
std::vector<ProductDetails> readProductDetailsFromStorageDb(const std::string& path);

// Makes every image address of an image object an https address: "http..." becomes
// "https...", "//..." gets "https:" in front, "https..." and "file..." stay; every member that
// has a non-empty text becomes a string.
void fixImageUrlsMissingProtocol(Poco::JSON::Object& images);

}  // namespace tavrel::website_data_legacy
