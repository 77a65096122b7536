#pragma once
// What the last successful update of each component of the system installed, kept in
// "selfupdate.json" in the shared folder: channel and version, installed files and symbolic
// links. Each component owns the members "<component>Channel", "<component>Version",
// "<component>Files" (array) and "<component>Symlinks" (object of link -> target).
//
//   writeSelfUpdateSetting("desktop-tavrel-client", UpdateFiles{{"/Applications/ZARN Tavrel.app/x"}});
//   UpdateFiles files;
//   if (readSelfUpdateSetting("desktop-tavrel-client", files)) clean(files.files);
//
// The updater reaches them through `Preferences` (`updateFilesForComponent` and the rest).

#include "preferences/preference.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrel::preferences {

struct SelfUpdateMountpointSetting {
  std::string channel;
  std::string version;

  friend bool operator==(const SelfUpdateMountpointSetting&, const SelfUpdateMountpointSetting&) = default;
};

struct UpdateFiles {
  std::vector<std::string> files;

  friend bool operator==(const UpdateFiles&, const UpdateFiles&) = default;
};

struct UpdateSymlinks {
  std::map<std::string, std::string> symlinks;

  friend bool operator==(const UpdateSymlinks&, const UpdateSymlinks&) = default;
};

// Seconds since the Unix epoch of the last completed update check.
struct SelfUpdateTimestamp {
  std::uint64_t seconds = 0;

  friend bool operator==(const SelfUpdateTimestamp&, const SelfUpdateTimestamp&) = default;
};

// Log texts: "channel/version", the number of files, the number of links.
std::string settingValueText(const SelfUpdateMountpointSetting& value);
std::string settingValueText(const UpdateFiles& value);
std::string settingValueText(const UpdateSymlinks& value);

// The path of "selfupdate.json", fixed on first use.
const std::string& selfUpdateFilePath();

// True, with `value` filled, when the file holds the component's entry; `value` is untouched
// otherwise. A file that cannot be read or has members of the wrong kind logs a warning.
bool readSelfUpdateSetting(const std::string& component, SelfUpdateMountpointSetting& value);
bool readSelfUpdateSetting(const std::string& component, UpdateFiles& value);
bool readSelfUpdateSetting(const std::string& component, UpdateSymlinks& value);

// Replaces the component's entry of that kind, keeping every other member of the file. A file
// that cannot be read is left as it was, with a warning.
void writeSelfUpdateSetting(const std::string& component, const SelfUpdateMountpointSetting& value);
void writeSelfUpdateSetting(const std::string& component, const UpdateFiles& value);
void writeSelfUpdateSetting(const std::string& component, const UpdateSymlinks& value);

namespace internals {

template <typename T>
class SelfUpdatePreference : public IPreference<T, SelfUpdateStoragePolicy> {
public:
  void write(const std::string& key, const T& value) override;
  // Entries are never removed: logs a warning and changes nothing.
  void remove(const std::string& key) override;
  bool read(const std::string& key, T& value) const override;
  bool has(const std::string& key) const override;
};

extern template class SelfUpdatePreference<SelfUpdateMountpointSetting>;
extern template class SelfUpdatePreference<UpdateFiles>;
extern template class SelfUpdatePreference<UpdateSymlinks>;

}  // namespace internals

template <>
class PreferenceImpl<SelfUpdateMountpointSetting, SelfUpdateStoragePolicy> final
    : public internals::SelfUpdatePreference<SelfUpdateMountpointSetting> {};

template <>
class PreferenceImpl<UpdateFiles, SelfUpdateStoragePolicy> final : public internals::SelfUpdatePreference<UpdateFiles> {
};

template <>
class PreferenceImpl<UpdateSymlinks, SelfUpdateStoragePolicy> final
    : public internals::SelfUpdatePreference<UpdateSymlinks> {};

}  // namespace tavrel::preferences
