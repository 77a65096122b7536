#pragma once
// What the store-data tests share: a fresh product database of the current version in the test
// process's storage folder, and switching the backend environment between production and test.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fundamentals/constants.h"
#include "product_storage/tavrel_db.h"
#include "service_library/environment_settings.h"
#include "sql_fundamentals/client_storage_path.h"
#include "tests/support/temporary_root.h"

namespace tavrel::website_data::testing_support {

// Rewrites "environment.json" with only the environment type and forgets what was read.
inline void useEnvironment(bool production) {
  test_support::writeTextFile(fundamentals::constants::environmentFilePath(),
                              std::string(R"({"environmentType": ")") + (production ? "production" : "test") + "\"}");
  service_library::internals::resetEnvironmentSettings();
}

class ProductDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    useEnvironment(false);
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  }
  void TearDown() override {
    std::filesystem::remove_all(sql_fundamentals::clientStoragePath());
    std::filesystem::remove(fundamentals::constants::environmentFilePath());
    service_library::internals::resetEnvironmentSettings();
  }
};

}  // namespace tavrel::website_data::testing_support
