#pragma once
// A temporary folder that the system's locations point into while a test runs.
//
// The test main creates one per test process before any test starts and sets
// TAVREL_SHARED_DIR, XDG_DATA_HOME and HOME below it, so nothing a test does
// touches the real user's files. Tests that need a scratch folder of their own
// create a `TemporaryFolder`.
//
//   tavrel::test_support::TemporaryFolder folder;
//   auto file = folder.path() / "tavrel-2.0.db";

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrel::test_support {

class TemporaryFolder {
public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

private:
  std::filesystem::path path_;
};

// The root of the current test process (parent of the shared, data and home folders).
const std::filesystem::path& temporaryRoot();

// Creates the shared, data and home folders below `temporaryRoot()` and points
// TAVREL_SHARED_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at them.
void pointLocationsAtTemporaryRoot();

// Writes `contents` to `file`, creating its folder.
void writeTextFile(const std::filesystem::path& file, const std::string& contents);
std::string readTextFile(const std::filesystem::path& file);

// A TCP port of 127.0.0.1 that was free a moment ago, for a program that the test starts.
std::uint16_t freeTcpPort();

}  // namespace tavrel::test_support
