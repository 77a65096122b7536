#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/in_memory_key_value_storage.h"
#include "fundamentals/singleton_database_initialisation.h"

namespace tavrel::fundamentals {
namespace {

TEST(InMemoryKeyValueStorages, StoresReplacesAndClears) {
  InMemoryKeyValueStorage storage;
  KeyValueStorage& store = storage;
  store.setValue("k", "1");
  store.setValue("k", "2");
  EXPECT_TRUE(store.hasValue("k"));
  EXPECT_EQ(store.value("k"), "2");
  store.clearValue("missing");
  store.clearValue("k");
  EXPECT_FALSE(store.hasValue("k"));
  try {
    (void)store.value("k");
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Key k does not exist.");
    ASSERT_EQ(error.rootTypes().size(), 1u);
    EXPECT_EQ(error.rootTypes()[0], std::type_index(typeid(std::out_of_range)));
  }
}

TEST(InMemoryKeyValueStorages, KeysInByteOrder) {
  InMemoryKeyValueStorage storage;
  storage.setValue("a", "lower");
  storage.setValue("B", "upper");
  storage.setValue("", "empty");
  const std::map<std::string, std::string> expected{{"", "empty"}, {"B", "upper"}, {"a", "lower"}};
  EXPECT_EQ(storage.allValues(), expected);
  std::string keys;
  for (const auto& [key, value] : storage) keys += key + ",";
  EXPECT_EQ(keys, ",B,a,");
  storage.clear();
  EXPECT_TRUE(storage.allValues().empty());
  EXPECT_EQ(storage.begin(), storage.end());
}

TEST(SingletonDatabaseInitialisations, InitialiseByDefault) {
  EXPECT_TRUE(SingletonDatabaseInitialisation::shouldInitialise());
}

}  // namespace
}  // namespace tavrel::fundamentals
