#pragma once
// The storage of a setting's values: `IPreference` over a value type and a storage policy.
// `PreferenceFile` keeps values as top-level members of a JSON settings file; `PreferenceImpl`
// is specialised by the other stores (self-update file, start-at-log-in and legacy stores).
//
//   PreferenceFile<bool, LocalStoragePolicy> file;
//   file.write("featureOverlay", false);
//   bool value = true;
//   if (file.read("featureOverlay", value)) ...   // false when the member is missing
//
// A settings file is changed under an exclusive lock on "<file>.lock" (shared with every
// program that writes it), and written to a temporary name that is then moved over it, so
// concurrent writers never lose each other's members and a reader never sees half a file.
// A file that does not parse is kept as "<file>.corrupt" before it is written anew (older copies
// move up to "<file>.corrupt.1" and so on; the newest five are kept).

#include "preferences/storage_policy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::preferences {

template <typename T, typename Policy>
class IPreference : public Policy {
public:
  ~IPreference() override = default;
  // Adds or replaces the value of the key.
  virtual void write(const std::string& key, const T& value) = 0;
  virtual void remove(const std::string& key) = 0;
  // True with `value` filled when the storage holds a value for the key that converts to T.
  virtual bool read(const std::string& key, T& value) const = 0;
  virtual bool has(const std::string& key) const = 0;
};

// Values as members of the JSON file that `Policy` (a `FileStoragePolicy`) names.
//
// `read` gives false for a missing or unparsable file and a missing member, and throws
// `json::JsonError` for a member that does not convert to T. `write` creates a missing file
// and restarts an unparsable one from an empty object. `remove` throws `TracedError` when
// the file cannot be read or lacks the key. `has` never throws.
template <typename T, typename Policy>
class PreferenceFile final : public IPreference<T, Policy> {
public:
  void write(const std::string& key, const T& value) override;
  void remove(const std::string& key) override;
  bool read(const std::string& key, T& value) const override;
  bool has(const std::string& key) const override;
};

// Specialised for each store that is not a JSON settings file.
template <typename T, typename Policy>
class PreferenceImpl;

#define TAVREL_PREFERENCE_FILE_TYPES(policy)                   \
  extern template class PreferenceFile<bool, policy>;          \
  extern template class PreferenceFile<std::uint8_t, policy>;  \
  extern template class PreferenceFile<std::int32_t, policy>;  \
  extern template class PreferenceFile<std::uint32_t, policy>; \
  extern template class PreferenceFile<std::int64_t, policy>;  \
  extern template class PreferenceFile<std::uint64_t, policy>; \
  extern template class PreferenceFile<std::string, policy>;   \
  extern template class PreferenceFile<std::vector<std::string>, policy>;
TAVREL_PREFERENCE_FILE_TYPES(LocalStoragePolicy)
TAVREL_PREFERENCE_FILE_TYPES(SystemStoragePolicy)
TAVREL_PREFERENCE_FILE_TYPES(DevStoragePolicy)
#undef TAVREL_PREFERENCE_FILE_TYPES

}  // namespace tavrel::preferences
