#pragma once
// The named stores kept in the machine-wide "config.json": the legacy per-user store
// ("UserSettings", the mirror of the signed-in user's name and id), "AppSettings", and the
// start-at-log-in store ("SystemSettings"). Every store is a set of top-level members of that
// one file; the store name selects nothing. Also the reader of "ProductsSettings.json".
//
//   UserSettingsHelper::SetValue("UserSettings", "username", std::string("kate"));
//   std::string name;
//   if (UserSettingsHelper::GetValue("UserSettings", "username", name)) ...
//   UserSettingsHelper::SetValue("SystemSettings", "ZarnTavrel", RunAtStartup{true, {}});
//
// The file is changed under the settings-file lock, replaced whole through a temporary file
// with the user's own permissions (0644), and a file that does not parse is kept as
// "config.json.corrupt" before it is written anew (older copies move up to
// "config.json.corrupt.1" and so on; the newest five are kept). Switching start at log-in also switches
// the auto-launch agent's log-in item; the flag read back is the state that is in force.

#include "fundamentals/product_id.h"
#include "preferences/preference.h"

#include <string>
#include <vector>

namespace tavrel::preferences {

struct RunAtStartup {
  bool flag = false;
  // Carried with the value; the store neither keeps nor reads it.
  std::string text;

  friend bool operator==(const RunAtStartup&, const RunAtStartup&) = default;
};

// "true" or "false", the flag.
std::string settingValueText(const RunAtStartup& value);

class UserSettingsHelper {
public:
  // Removes the member; the file is written in every case (an empty object without a file).
  static void DeleteValue(const std::string& store, const std::string& key);

  // False without a file, for a file that does not parse and for a missing member or one of
  // another JSON type. The list form is true whenever the file could be read (an empty list
  // for a missing member or a file that does not parse).
  static bool GetValue(const std::string& store, const std::string& key, std::string& value);
  static bool GetValue(const std::string& store, const std::string& key, unsigned int& value);
  static bool GetValue(const std::string& store, const std::string& key, bool& value);
  static bool GetValue(const std::string& store, const std::string& key, std::vector<std::string>& value);
  // The flag is the state of the log-in item in force; true when the flag is stored or the
  // item is in force. The value's text stays as it was.
  static bool GetValue(const std::string& store, const std::string& key, RunAtStartup& value);

  static void SetValue(const std::string& store, const std::string& key, const std::string& value);
  // Written as a signed 32-bit number; values above 2147483647 read back unchanged.
  static void SetValue(const std::string& store, const std::string& key, unsigned int value);
  static void SetValue(const std::string& store, const std::string& key, bool value);
  static void SetValue(const std::string& store, const std::string& key, const std::vector<std::string>& value);
  // Switches the log-in item, then stores the flag now in force: when the switch fails, the
  // error is logged and the stored flag keeps telling the truth.
  static void SetValue(const std::string& store, const std::string& key, const RunAtStartup& value);
};

namespace internals {

// The `IPreference` of a named store: every operation goes through `UserSettingsHelper`;
// errors are logged and never reach the caller.
template <typename T, typename Policy>
class NamedStorePreference : public IPreference<T, Policy> {
public:
  void write(const std::string& key, const T& value) override;
  // A missing key is no error.
  void remove(const std::string& key) override;
  bool read(const std::string& key, T& value) const override;
  bool has(const std::string& key) const override;
};

extern template class NamedStorePreference<std::string, legacy::UserStoragePolicy>;
extern template class NamedStorePreference<RunAtStartup, StartupStoragePolicy>;

}  // namespace internals

template <>
class PreferenceImpl<std::string, legacy::UserStoragePolicy> final
    : public internals::NamedStorePreference<std::string, legacy::UserStoragePolicy> {};

template <>
class PreferenceImpl<RunAtStartup, StartupStoragePolicy> final
    : public internals::NamedStorePreference<RunAtStartup, StartupStoragePolicy> {};

namespace legacy {

// Whether "ProductsSettings.json" lets the product update itself: its member "autoUpdate"
// equal to 1 (JSON true). True without a file, a member for the product or "autoUpdate".
bool autoUpdateEnabledForProduct(const fundamentals::ProductId& productId);

}  // namespace legacy

}  // namespace tavrel::preferences
