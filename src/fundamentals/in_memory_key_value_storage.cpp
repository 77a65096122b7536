#include "fundamentals/in_memory_key_value_storage.h"

#include <stdexcept>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

std::string InMemoryKeyValueStorage::value(const std::string& key) const {
  try {
    return values_.at(key);
  } catch (const std::out_of_range& error) {
    throw error_handling::TracedError("Key " + key + " does not exist.", error);
  }
}

bool InMemoryKeyValueStorage::hasValue(const std::string& key) const { return values_.contains(key); }

void InMemoryKeyValueStorage::setValue(const std::string& key, const std::string& value) { values_[key] = value; }

void InMemoryKeyValueStorage::clearValue(const std::string& key) { values_.erase(key); }

InMemoryKeyValueStorage::Values InMemoryKeyValueStorage::allValues() const { return values_; }

void InMemoryKeyValueStorage::clear() { values_.clear(); }

}  // namespace tavrel::fundamentals
