// Test main of every test executable: points the system's locations at a fresh
// temporary root before anything runs, and removes the root afterwards.
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temporary_root.h"

namespace {

void pointLocationsAt(const std::filesystem::path& root) {
  const auto shared = root / "shared";
  const auto data = root / "home" / ".local" / "share";
  const auto home = root / "home";
  for (const auto& folder : {shared, data, home}) std::filesystem::create_directories(folder);
  setenv("TAVREL_SHARED_DIR", shared.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("HOME", home.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const auto& root = tavrel::test_support::temporaryRoot();
  pointLocationsAt(root);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}
