#pragma once
// A `KeyValueStorage` kept in memory, in byte order of the keys. Not locked: one thread uses it
// at a time, or its owner serialises access.
//
//   InMemoryKeyValueStorage storage;
//   storage.setValue("a", "1");
//   for (const auto& [key, value] : storage) use(key, value);

#include <map>
#include <string>

#include "fundamentals/key_value_storage.h"

namespace tavrel::fundamentals {

class InMemoryKeyValueStorage : public KeyValueStorage {
public:
  using Values = std::map<std::string, std::string>;

  std::string value(const std::string& key) const override;
  bool hasValue(const std::string& key) const override;
  void setValue(const std::string& key, const std::string& value) override;
  void clearValue(const std::string& key) override;
  Values allValues() const override;
  void clear() override;

  Values::iterator begin() { return values_.begin(); }
  Values::iterator end() { return values_.end(); }
  Values::const_iterator begin() const { return values_.begin(); }
  Values::const_iterator end() const { return values_.end(); }

private:
  Values values_;
};

}  // namespace tavrel::fundamentals
