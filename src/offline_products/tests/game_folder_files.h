#pragma once
// Game folders made by the tests, and the files they carry: game info files and zipped hash databases.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temporary_root.h"

namespace tavrel::offline_products::testing_support {

// A game folder in a temporary folder of its own; the test fills its "Contents/Resources".
class GameFolder {
public:
  explicit GameFolder(const std::string& name = "Game.app");
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path resources() const { return path_ / "Contents" / "Resources"; }
  std::string string() const { return path_.string(); }
  void write(const std::string& name, const std::string& text) const;
  // A small shell script at the path relative to the game folder.
  void writeExecutable(const std::string& relative) const;

private:
  test_support::TemporaryFolder root_;
  std::filesystem::path path_;
};

// The game info text of a game: its id, title, language English, one primary play task "bin/game"
// (which `writeExecutable` can provide) and further members (",\"buildId\":7").
std::string gameInfo(const std::string& id, const std::string& name, const std::string& extra = "");
// The game info text of a DLC of the game `rootId`.
std::string dlcInfo(const std::string& id, const std::string& rootId, const std::string& name);
// A game folder holding a game with its DLCs (id, title), its play task program and, optionally, a build id.
void writeGame(const GameFolder& folder, const std::string& id, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& dlcs = {}, const std::string& extra = "");

// A hash database archive announcing `count` entries and holding `entries` (path, MD5); returns its path.
std::string writeHashDb(const std::filesystem::path& archive, std::int32_t count,
                        const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace tavrel::offline_products::testing_support
