#pragma once
// The INI configuration files of the communication service: sections with case-sensitive
// names, keys in any case, "=" or ":" separators, whole-line ";" or "#" comments, values
// continued on more-indented lines, and base files named in the section "INHERIT":
//
//   [INHERIT]
//   config.bases = common
//   config.base.common.filename = ../common.ini
//
//   [DEFAULT]
//   Logging.Level = INFO
//
//   auto parser = zarn::ConfigParser::Create(loggerRoot, "service.ini", zarn::ConfigParser::DEFAULT_SECTION);
//   if (!parser) { ... }                          // refused; the reason is logged
//   std::string level;
//   parser->Get("DEFAULT", "logging.level", level);
//
// A lookup tries the section in this file, then in each base (depth first), then the same in
// the default section. A file that names itself as a base, directly or through other bases, is
// refused, and so is a line of 2048 characters or more. A parser does not change after `Create`
// and may then be read from any thread.

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class ILoggerRoot;

class ConfigParser {
public:
  static const char* const DEFAULT_SECTION;

  class Section {
  public:
    explicit Section(std::string name) : name_(std::move(name)) {}
    // The exact (lower-case) key.
    bool Get(const std::string& key, std::string& value) const;
    void Insert(const std::string& key, const std::string& value) { entries_[key] = value; }
    const std::string& GetName() const { return name_; }

  private:
    std::string name_;
    std::map<std::string, std::string> entries_;
  };

  // Null when the file cannot be read or is refused.
  static std::shared_ptr<ConfigParser> Create(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& fileName,
                                              const std::string& defaultSection);
  // Over a stream that the parser takes over; relative base names resolve against the current
  // directory.
  static std::shared_ptr<ConfigParser> Create(std::shared_ptr<ILoggerRoot> loggerRoot,
                                              std::unique_ptr<std::istream> input, const std::string& defaultSection);

  // Throws `InvalidArgumentError` "Unknown section: %s" when no file of the tree has the section.
  bool Get(const std::string& section, const std::string& key, std::string& value) const;

private:
  ConfigParser(std::shared_ptr<ILoggerRoot> loggerRoot, std::string fileName, std::unique_ptr<std::istream> input,
               std::string defaultSection, std::vector<std::string> readers);

  bool Init();
  bool Parse();
  bool ParseLine(const std::string& line);
  bool ParseSectionLine(const std::string& trimmed, std::size_t indentation);
  bool ParseKeyLine(const std::string& trimmed, std::size_t indentation);
  void ContinueValue(const std::string& trimmed);
  bool ReadBases();
  // The file's absolute path, links resolved where it exists; empty for a stream.
  std::string Identity() const;
  // Where relative base names start: the file's folder, or the current directory for a stream.
  std::string Folder() const;
  // Depth-first search of this file and its bases; `sectionSeen` tells whether any had the section.
  bool Find(const std::string& section, const std::string& key, std::string& value, bool& sectionSeen) const;

  ContextLogger logger_;
  std::string fileName_;
  std::unique_ptr<std::istream> input_;
  std::string defaultSection_;
  std::map<std::string, Section> sections_;
  std::vector<std::shared_ptr<ConfigParser>> bases_;

  // The files being read from the top file down to this one, to refuse cycles.
  std::vector<std::string> readers_;
  // Parsing state.
  Section* currentSection_ = nullptr;
  std::string currentKey_;
  std::size_t referenceIndentation_ = 0;
};

namespace internals {
// What tells two names of one configuration file apart from two files: the absolute path with
// links resolved where the file exists, else the lexically absolute path.
std::string ConfigFileIdentity(const std::string& fileName);
}  // namespace internals

}  // namespace zarn
