#include "fundamentals/supported_platform.h"

#include <ostream>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

namespace {

std::string checkedCode(std::string code) {
  if (code.empty()) {
    throw error_handling::TracedError("Supported platform value cannot be empty");
  }
  return code;
}

}  // namespace

SupportedPlatform::SupportedPlatform() : code_("unknown") {}

SupportedPlatform::SupportedPlatform(const std::string& code) : code_(checkedCode(code)) {}

SupportedPlatform::SupportedPlatform(std::string&& code) : code_(checkedCode(std::move(code))) {}

SupportedPlatform SupportedPlatform::create(std::string code) { return SupportedPlatform(std::move(code)); }

std::ostream& operator<<(std::ostream& stream, const SupportedPlatform& platform) { return stream << platform.str(); }

namespace known_platform {
const SupportedPlatform Unknown{std::string("unknown")};
const SupportedPlatform Generic{std::string("generic")};
const SupportedPlatform Test{std::string("test")};
const SupportedPlatform Zarn{std::string("zarn")};
const SupportedPlatform XboxOne{std::string("xboxone")};
const SupportedPlatform Epic{std::string("epic")};
}  // namespace known_platform

const std::vector<SupportedPlatform>& allSupportedPlatforms() {
  static const std::vector<SupportedPlatform> platforms = [] {
    const char* const codes[] = {
        "zarn",         "generic",   "xboxone",  "test",      "epic",      "uplay",       "steam",    "psn",
        "origin",       "battlenet", "bethesda", "paradox",   "humble",    "kartridge",   "itch",     "nswitch",
        "nwiiu",        "nwii",      "ncube",    "riot",      "wargaming", "ngameboy",    "atari",    "amiga",
        "snes",         "beamdog",   "d2d",      "discord",   "dotemu",    "gamehouse",   "gmg",      "weplay",
        "zx",           "vision",    "nes",      "sms",       "c64",       "pce",         "segag",    "neo",
        "sega32",       "segacd",    "3do",      "saturn",    "psx",       "ps2",         "n64",      "jaguar",
        "dc",           "xboxog",    "amazon",   "gg",        "egg",       "bb",          "gameuk",   "fanatical",
        "playasia",     "stadia",    "arc",      "eso",       "glyph",     "aionl",       "aion",     "blade",
        "gw",           "gw2",       "lin2",     "ffxi",      "ffxiv",     "totalwar",    "winstore", "elites",
        "star",         "psp",       "psvita",   "nds",       "3ds",       "pathofexile", "twitch",   "minecraft",
        "gamesessions", "nuuvem",    "fxstore",  "indiegala", "playfire",  "oculus",      "rockstar", "eaApp",
    };
    std::vector<SupportedPlatform> result;
    result.reserve(std::size(codes));
    for (const char* code : codes) {
      result.emplace_back(std::string(code));
    }
    return result;
  }();
  return platforms;
}

bool isValidExternalPlatform(const SupportedPlatform& platform) {
  const std::string& code = platform.str();
  return code != "unknown" && code != "generic" && code != "zarn";
}

namespace literals {
SupportedPlatform operator""_platform(const char* text, std::size_t length) {
  return SupportedPlatform(std::string(text, length));
}
}  // namespace literals

}  // namespace tavrel::fundamentals
