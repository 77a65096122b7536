#pragma once
// One persistent setting of the client: its key, its default for each installation source,
// an optional cache of the last value read or written, and its storage.
//
//   Setting<bool, AlwaysCachePolicy, LocalStoragePolicy> overlay("featureOverlay", true);
//   Setting<bool, AlwaysCachePolicy, LocalStoragePolicy> suppress(
//       "overlaySuppressOtherGameInvites", DefaultsBySource<bool>{{zarnSource, false}, {amazonLunaSource, true}});
//   suppress.updateDefault(amazonLunaSource);
//   if (overlay.read()) ...          // stored value, else the current default
//   overlay.write(false);            // logs "Changing value of setting featureOverlay from 'true' to 'false'"
//
// A setting takes no lock: its owner serialises every use (even `read` fills the cache).
// While the cache holds a value, changes made to the storage by anybody else are not seen.

#include "fundamentals/constrained_value.h"
#include "fundamentals/optional.h"
#include "preferences/installation_source.h"
#include "preferences/preference.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrel::preferences {

// The setting keeps the last value read or written.
struct AlwaysCachePolicy {};
// The setting asks its storage on every read.
struct NeverCachePolicy {};

template <typename T>
using DefaultsBySource = std::map<InstallationSource, T>;

template <typename T>
using DefaultProvider = std::function<T(const InstallationSource&)>;

namespace internals {

template <typename T, typename Policy>
using StorageFor = std::conditional_t<std::is_base_of_v<FileStoragePolicy, Policy>, PreferenceFile<T, Policy>,
                                      PreferenceImpl<T, Policy>>;

struct NoCache {};

// The text of a value in log lines and error messages.
std::string settingValueText(bool value);
std::string settingValueText(std::uint8_t value);
std::string settingValueText(std::int32_t value);
std::string settingValueText(std::uint32_t value);
std::string settingValueText(std::int64_t value);
std::string settingValueText(std::uint64_t value);
std::string settingValueText(const std::string& value);
// ["a", "b"]
std::string settingValueText(const std::vector<std::string>& value);

// "Setting value of setting {} to '{}'" without an old value, else "Changing value of setting
// {} from '{}' to '{}'". Values of credential keys are masked.
void logSettingWrite(const std::string& key, const fundamentals::Optional<std::string>& oldText,
                     const std::string& newText);

[[noreturn]] void throwMissingZarnDefault(const std::string& key);

template <typename T>
std::string valueText(const T& value) {
  using internals::settingValueText;
  using preferences::settingValueText;  // the record types of the stores live there
  return settingValueText(value);
}

}  // namespace internals

template <typename T, typename CachePolicy, typename StoragePolicy,
          typename Storage = internals::StorageFor<T, StoragePolicy>>
class Setting {
public:
  using ValueType = T;

  // One default for every installation source.
  Setting(std::string key, T defaultValue) : key_(std::move(key)), currentDefault_(std::move(defaultValue)) {}

  // A source missing from the map takes the `zarnSource` value, which the map must have
  // (else `TracedError`).
  Setting(std::string key, DefaultsBySource<T> defaults) : key_(std::move(key)) {
    const auto zarn = defaults.find(zarnSource);
    if (zarn == defaults.end()) internals::throwMissingZarnDefault(key_);
    currentDefault_ = zarn->second;
    defaultProvider_ = [defaults = std::move(defaults)](const InstallationSource& source) {
      const auto found = defaults.find(source);
      return found != defaults.end() ? found->second : defaults.at(zarnSource);
    };
  }

  Setting(std::string key, fundamentals::constraints::NonNullValue<DefaultProvider<T>> provider)
      : key_(std::move(key)), defaultProvider_(std::move(provider).release()) {
    currentDefault_ = defaultProvider_(zarnSource);
  }

  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

  // The cached value, else the stored value (then cached), else the current default.
  // Storage errors reach the caller and leave the cache empty.
  T read() const {
    if constexpr (cached) {
      if (cache_) return *cache_;
    }
    T value{};
    if (storage_.read(key_, value)) {
      if constexpr (cached) cache_ = value;
      return value;
    }
    return currentDefault_;
  }

  void write(const T& value) {
    fundamentals::Optional<T> old;
    if (T stored{}; storage_.read(key_, stored)) old = std::move(stored);
    storage_.write(key_, value);
    if (!old) {
      internals::logSettingWrite(key_, std::nullopt, internals::valueText(value));
    } else if (!(*old == value)) {
      internals::logSettingWrite(key_, internals::valueText(*old), internals::valueText(value));
    }
    if constexpr (cached) cache_ = value;
  }

  bool has() const { return storage_.has(key_); }

  // The cache is emptied only when the storage removed the key.
  void remove() {
    storage_.remove(key_);
    if constexpr (cached) cache_.reset();
  }

  // Settings built from one fixed default keep it; the cache is not touched.
  void updateDefault(const InstallationSource& source) {
    if (defaultProvider_) currentDefault_ = defaultProvider_(source);
  }

  T defaultValue() const { return currentDefault_; }
  const std::string& key() const { return key_; }

private:
  static constexpr bool cached = std::is_same_v<CachePolicy, AlwaysCachePolicy>;

  [[no_unique_address]] mutable std::conditional_t<cached, fundamentals::Optional<T>, internals::NoCache> cache_;
  std::string key_;
  T currentDefault_{};
  DefaultProvider<T> defaultProvider_;
  Storage storage_;
};

}  // namespace tavrel::preferences
