#include "offline_products/tests/game_folder_files.h"

#include <fstream>

#include "compression/compression.h"
#include "tests/support/temporary_root.h"

namespace tavrel::offline_products::testing_support {

GameFolder::GameFolder(const std::string& name) : path_(root_.path() / name) {
  std::filesystem::create_directories(resources());
}

void GameFolder::write(const std::string& name, const std::string& text) const {
  std::ofstream(resources() / name) << text;
}

void GameFolder::writeExecutable(const std::string& relative) const {
  std::filesystem::create_directories((path_ / relative).parent_path());
  std::ofstream(path_ / relative) << "#!/bin/sh\n";
}

namespace {

std::string infoText(const std::string& id, const std::string& rootId, const std::string& name,
                     const std::string& tasks, const std::string& extra) {
  return R"({"gameId":")" + id + R"(","rootGameId":")" + rootId + R"(","name":")" + name +
         R"(","language":"English","playTasks":[)" + tasks + "]" + extra + "}";
}

}  // namespace

std::string gameInfo(const std::string& id, const std::string& name, const std::string& extra) {
  return infoText(id, id, name,
                  R"({"type":"FileTask","path":"bin/game","isPrimary":true,"category":"game","name":"Play"})", extra);
}

std::string dlcInfo(const std::string& id, const std::string& rootId, const std::string& name) {
  return infoText(id, rootId, name, "", "");
}

void writeGame(const GameFolder& folder, const std::string& id, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& dlcs, const std::string& extra) {
  folder.writeExecutable("bin/game");
  folder.write("zarngame-" + id + ".info", gameInfo(id, name, extra));
  for (const auto& [dlcId, title] : dlcs) folder.write("zarngame-" + dlcId + ".info", dlcInfo(dlcId, id, title));
}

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
