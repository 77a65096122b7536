// Test main of every test executable: points the system's locations at a fresh
// temporary root before anything runs, and removes the root afterwards.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temporary_root.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  tavrel::test_support::pointLocationsAtTemporaryRoot();
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(tavrel::test_support::temporaryRoot(), ignored);
  return result;
}
