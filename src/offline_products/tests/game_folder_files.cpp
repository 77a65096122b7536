#include "offline_products/tests/game_folder_files.h"

#include <fstream>

#include "compression/compression.h"
#include "tests/support/temporary_root.h"

namespace tavrel::offline_products::testing_support {

std::string writeHashDb(const std::filesystem::path& archive, std::int32_t count,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string table(8, 'x');
  for (int shift = 0; shift < 32; shift += 8)
    table += static_cast<char>((static_cast<std::uint32_t>(count) >> shift) & 0xff);
  for (const auto& [path, hash] : entries) {
    std::string entry(1056, '\0');
    entry.replace(0, path.size(), path);
    entry.replace(1024, 32, hash);
    table += entry;
  }
  test_support::TemporaryFolder staging;
  std::ofstream(staging.path() / "table.bin", std::ios::binary) << table;
  std::filesystem::create_directories(archive.parent_path());
  compression::compressDirectory(staging.string(), archive.string());
  return archive.string();
}

}  // namespace tavrel::offline_products::testing_support
