#pragma once
// The channel through which the client was installed. It selects the defaults of the
// settings: a partner installation behaves differently even before any setting is stored.
//
//   if (preferences.installationSource() == amazonLunaSource) ...
//   setting.updateDefault(InstallationSource("epicGamesStore"));

#include <compare>
#include <string>

namespace tavrel::preferences {

class InstallationSource {
public:
  explicit InstallationSource(std::string text) : text_(std::move(text)) {}

  const std::string& str() const { return text_; }

  friend bool operator==(const InstallationSource&, const InstallationSource&) = default;
  friend std::strong_ordering operator<=>(const InstallationSource&, const InstallationSource&) = default;

private:
  std::string text_;
};

// The store's own installer; every setting has a default for it, and it stands in for any
// source that a setting names no default for.
extern const InstallationSource zarnSource;
extern const InstallationSource amazonLunaSource;
extern const InstallationSource epicGamesStoreSource;
extern const InstallationSource nvidiaGeForceNowSource;
extern const InstallationSource microsoftStoreSource;
extern const InstallationSource xKomSource;

// The text, for log lines.
std::string settingValueText(const InstallationSource& source);

}  // namespace tavrel::preferences
