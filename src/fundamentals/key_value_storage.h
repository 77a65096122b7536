#pragma once
// A string-to-string store. Components that keep small named values (the integrations of other
// stores) take one by reference; the composition root chooses where the values live.
//
//   void remember(KeyValueStorage& storage) { storage.setValue("lastSync", "2024-01-01T00:00:00Z"); }

#include <map>
#include <string>

namespace tavrel::fundamentals {

class KeyValueStorage {
public:
  virtual ~KeyValueStorage() = default;

  // Throws `error_handling::TracedError` for a key that is not stored.
  virtual std::string value(const std::string& key) const = 0;
  virtual bool hasValue(const std::string& key) const = 0;
  virtual void setValue(const std::string& key, const std::string& value) = 0;
  // Nothing happens for a key that is not stored.
  virtual void clearValue(const std::string& key) = 0;
  // Every pair, in byte order of the keys.
  virtual std::map<std::string, std::string> allValues() const = 0;
  virtual void clear() = 0;
};

}  // namespace tavrel::fundamentals
