#include "communication_service/zarn_utils/configuration/config_parser.h"

#include <algorithm>
#include <fstream>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::size_t kLongestIniLine = 2047;
const char* const kInheritSection = "INHERIT";
const char* const kStreamFileName = ".";

enum class LineRead { Line, End, TooLong };

// Reads one line without its line feed; a line longer than the limit is not read whole.
LineRead ReadIniLine(std::istream& input, std::string& line) {
  line.clear();
  char character = 0;
  bool any = false;
  while (input.get(character)) {
    any = true;
    if (character == '\n') return LineRead::Line;
    if (line.size() == kLongestIniLine) return LineRead::TooLong;
    line += character;
  }
  return any ? LineRead::Line : LineRead::End;
}

std::string AbsoluteLexical(const std::string& fileName) {
  Path path;
  if (!Path::Parse(fileName, path)) return fileName;
  return path.ToAbsolutePath(Path::CURRENT_DIRECTORY_TAG).ToString();
}

}  // namespace

const char* const ConfigParser::DEFAULT_SECTION = "DEFAULT";

bool ConfigParser::Section::Get(const std::string& key, std::string& value) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  value = found->second;
  return true;
}

ConfigParser::ConfigParser(std::shared_ptr<ILoggerRoot> loggerRoot, std::string fileName,
                           std::unique_ptr<std::istream> input, std::string defaultSection,
                           std::vector<std::string> readers)
    : logger_("ConfigurationParser", std::move(loggerRoot)),
      fileName_(std::move(fileName)),
      input_(std::move(input)),
      defaultSection_(std::move(defaultSection)),
      readers_(std::move(readers)) {}

std::shared_ptr<ConfigParser> ConfigParser::Create(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& fileName,
                                                   const std::string& defaultSection) {
  std::shared_ptr<ConfigParser> parser(new ConfigParser(std::move(loggerRoot), fileName, nullptr, defaultSection, {}));
  return parser->Init() ? parser : nullptr;
}

std::shared_ptr<ConfigParser> ConfigParser::Create(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                   std::unique_ptr<std::istream> input,
                                                   const std::string& defaultSection) {
  std::shared_ptr<ConfigParser> parser(
      new ConfigParser(std::move(loggerRoot), kStreamFileName, std::move(input), defaultSection, {}));
  return parser->Init() ? parser : nullptr;
}

std::string internals::ConfigFileIdentity(const std::string& fileName) {
  try {
    return Path(fileName).ToCanonicalPath().ToString();
  } catch (...) {
    return AbsoluteLexical(fileName);
  }
}

std::string ConfigParser::Identity() const {
  return fileName_ == kStreamFileName ? std::string() : internals::ConfigFileIdentity(fileName_);
}

std::string ConfigParser::Folder() const {
  if (fileName_ == kStreamFileName) return AbsoluteLexical(kStreamFileName);
  return Path(AbsoluteLexical(fileName_)).GetParentPath().ToString();
}

bool ConfigParser::Init() {
  if (!input_) {
    auto file = std::make_unique<std::ifstream>(NativePath::Utf8ToNativePath(fileName_));
    if (!file->is_open()) {
      logger_.Error("Failed to open input file: %s", fileName_.c_str());
      return false;
    }
    input_ = std::move(file);
  }
  if (const std::string identity = Identity(); !identity.empty()) readers_.push_back(identity);
  return Parse() && ReadBases();
}

bool ConfigParser::Parse() {
  std::string line;
  std::size_t number = 0;
  for (;;) {
    const LineRead read = ReadIniLine(*input_, line);
    ++number;
    if (read == LineRead::End) break;
    // A cut line would change what the file says: refuse the file instead of reading half of it.
    if (read == LineRead::TooLong) {
      logger_.Error("Line %zu of %s is longer than %zu characters", number, fileName_.c_str(), kLongestIniLine);
      return false;
    }
    if (!ParseLine(line)) return false;
  }
  if (!sections_.contains(defaultSection_)) sections_.emplace(defaultSection_, Section(defaultSection_));
  return true;
}

bool ConfigParser::ParseLine(const std::string& line) {
  const std::size_t indentation = line.find_first_not_of(String::WHITE_CHARS);
  if (indentation == std::string::npos) return true;
  const std::string trimmed = String::Trim(line);
  const char first = trimmed.front();
  if (first == '#' || first == ';') return true;
  if (first == '[') return ParseSectionLine(trimmed, indentation);
  if (indentation > referenceIndentation_) {
    if (currentSection_ == nullptr) {
      logger_.Error("No section specified for continued line: %s", trimmed.c_str());
      return false;
    }
    ContinueValue(trimmed);
    return true;
  }
  return ParseKeyLine(trimmed, indentation);
}

bool ConfigParser::ParseSectionLine(const std::string& trimmed, std::size_t indentation) {
  const std::size_t close = trimmed.find(']');
  if (close == std::string::npos) {
    logger_.Error("Invalid section line: %s", trimmed.c_str());
    return false;
  }
  const std::string rest = String::Trim(trimmed.substr(close + 1));
  if (!rest.empty()) {
    logger_.Error("Unexpected data at the end of section line: %s", rest.c_str());
    return false;
  }
  const std::string name = String::Trim(trimmed.substr(1, close - 1));
  if (name.empty()) {
    logger_.Error("Section name empty");
    return false;
  }
  auto [section, added] = sections_.try_emplace(name, name);
  if (!added) logger_.Warning("Redefinition of section \"%s\"", name.c_str());
  currentSection_ = &section->second;
  currentKey_.clear();
  referenceIndentation_ = indentation;
  return true;
}

void ConfigParser::ContinueValue(const std::string& trimmed) {
  std::string value;
  currentSection_->Get(currentKey_, value);
  if (!value.empty()) value += '\n';
  value += trimmed;
  currentSection_->Insert(currentKey_, value);
  logger_.Debug("Editing entry in \"%s\": \"%s\" -> \"%s\"", currentSection_->GetName().c_str(), currentKey_.c_str(),
                String::ToSingleLine(value).c_str());
}

bool ConfigParser::ParseKeyLine(const std::string& trimmed, std::size_t indentation) {
  const std::size_t separator = trimmed.find_first_of("=:");
  if (separator == std::string::npos && currentKey_.empty()) {
    logger_.Error("Unexpected data: %s", trimmed.c_str());
    return false;
  }
  const std::string key = String::TrimRight(trimmed.substr(0, separator));
  const std::string value =
      separator == std::string::npos ? std::string() : String::Trim(trimmed.substr(separator + 1));
  if (key.empty()) {
    logger_.Error("Empty key: %s", trimmed.c_str());
    return false;
  }
  if (currentSection_ == nullptr) {
    logger_.Error("No section specified for key \"%s\"", key.c_str());
    return false;
  }
  currentKey_ = String::ToLower(key);
  currentSection_->Insert(currentKey_, value);
  referenceIndentation_ = indentation;
  logger_.Debug("Setting entry in \"%s\": \"%s\" -> \"%s\"", currentSection_->GetName().c_str(), currentKey_.c_str(),
                value.c_str());
  return true;
}

bool ConfigParser::ReadBases() {
  const auto inherit = sections_.find(kInheritSection);
  if (inherit == sections_.end()) return true;
  std::string list;
  if (!inherit->second.Get("config.bases", list)) {
    logger_.Error("Missing definition of bases in the %s section", kInheritSection);
    return false;
  }
  std::vector<std::string> names;
  String::ParseList(list, names, ',');
  for (const std::string& name : names) {
    std::string fileName;
    if (!inherit->second.Get(String::Format("config.base.%s.filename", String::ToLower(name).c_str()), fileName)) {
      logger_.Error("No filename specified for base: %s", name.c_str());
      return false;
    }
    Path basePath;
    if (!Path::Parse(fileName, basePath)) {
      logger_.Error("Failed to read base: %s", name.c_str());
      return false;
    }
    if (basePath.IsRelative()) basePath = (Path(Folder()) / basePath).ToAbsolutePath(Path::CURRENT_DIRECTORY_TAG);
    std::shared_ptr<ConfigParser> base(
        new ConfigParser(logger_.GetLoggerRoot(), basePath.ToString(), nullptr, defaultSection_, readers_));
    if (std::find(readers_.begin(), readers_.end(), base->Identity()) != readers_.end()) {
      logger_.Error("Base %s names a file that is already being read: %s", name.c_str(), basePath.ToString().c_str());
      logger_.Error("Failed to read base: %s", name.c_str());
      return false;
    }
    if (!base->Init()) {
      logger_.Error("Failed to read base: %s", name.c_str());
      return false;
    }
    bases_.push_back(std::move(base));
  }
  return true;
}

bool ConfigParser::Find(const std::string& section, const std::string& key, std::string& value,
                        bool& sectionSeen) const {
  const auto found = sections_.find(section);
  if (found != sections_.end()) {
    sectionSeen = true;
    if (found->second.Get(key, value)) return true;
  }
  for (const auto& base : bases_) {
    if (base->Find(section, key, value, sectionSeen)) return true;
  }
  return false;
}

bool ConfigParser::Get(const std::string& section, const std::string& key, std::string& value) const {
  const std::string lowerKey = String::ToLower(key);
  bool sectionSeen = false;
  if (Find(section, lowerKey, value, sectionSeen)) {
    logger_.Debug("Retrieved entry from \"%s\": key=%s, value=%s", section.c_str(), key.c_str(), value.c_str());
    return true;
  }
  if (!sectionSeen) throw InvalidArgumentError("Unknown section: %s", section.c_str());
  if (section != defaultSection_) {
    bool defaultSeen = false;
    if (Find(defaultSection_, lowerKey, value, defaultSeen)) {
      logger_.Debug("Retrieved entry from \"%s\" (not in \"%s\"): key=%s, value=%s", defaultSection_.c_str(),
                    section.c_str(), key.c_str(), value.c_str());
      return true;
    }
  }
  logger_.Debug("Failed to retrieve entry from \"%s\": key=%s", section.c_str(), key.c_str());
  return false;
}

}  // namespace zarn
