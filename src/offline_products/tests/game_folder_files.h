#pragma once
// Files that game folders carry, written by the tests: zipped hash databases.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::offline_products::testing_support {

// A hash database archive announcing `count` entries and holding `entries` (path, MD5); returns its path.
std::string writeHashDb(const std::filesystem::path& archive, std::int32_t count,
                        const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace tavrel::offline_products::testing_support
