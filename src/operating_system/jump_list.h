#pragma once
// The model of the platform's quick-launch menu: categories of entries that start the client
// with given arguments. On this platform the list is built but never published.
//
//   JumpList list(cacheFolder, {{JumpListCategory::Type::Tasks, "Tasks"}});
//   list.addCategory(JumpListCategory::Type::Tasks)
//       .addEntry("Library", clientPath, {"--showView=library"}, fundamentals::nullopt)
//       .addSeparator();
//   list.create();
//
// Rule violations (a second category of one type, a second entry with the same title, a
// separator outside "Tasks") throw `TracedError` and leave the list unchanged.

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tavrel::operating_system {

class JumpListEntry {
public:
  enum class Type : std::int32_t { Regular = 0, Separator = 1 };

  explicit JumpListEntry(Type type);
  JumpListEntry(Type type, std::string title, std::string filePath, std::vector<std::string> arguments,
                fundamentals::Optional<std::string> iconFilename);

  Type type() const { return type_; }
  const std::string& title() const { return title_; }
  const std::string& filePath() const { return filePath_; }
  const std::vector<std::string>& arguments() const { return arguments_; }
  const fundamentals::Optional<std::string>& iconFilename() const { return iconFilename_; }

private:
  Type type_;
  std::string title_;
  std::string filePath_;
  std::vector<std::string> arguments_;
  fundamentals::Optional<std::string> iconFilename_;
};

class JumpListCategory {
public:
  enum class Type : std::int32_t { Recent = 0, Tasks = 1 };

  explicit JumpListCategory(Type type);

  JumpListCategory& addEntry(const JumpListEntry& entry);
  JumpListCategory& addEntry(const std::string& title, const std::string& filePath,
                             const std::vector<std::string>& arguments,
                             const fundamentals::Optional<std::string>& iconFilename);
  JumpListCategory& addSeparator();

  Type type() const { return type_; }
  const std::vector<JumpListEntry>& entries() const { return entries_; }

private:
  Type type_;
  std::vector<JumpListEntry> entries_;
};

class JumpList {
public:
  JumpList(std::string cacheFolder, std::map<JumpListCategory::Type, std::string> categoryTitles);

  JumpListCategory& addCategory(JumpListCategory::Type type);
  // Publishing and removing do nothing on this platform.
  void create();
  void remove();

  const std::string& cacheFolder() const { return cacheFolder_; }
  const std::map<JumpListCategory::Type, std::string>& categoryTitles() const { return categoryTitles_; }
  const std::map<JumpListCategory::Type, JumpListCategory>& categories() const { return categories_; }

private:
  std::string cacheFolder_;
  std::map<JumpListCategory::Type, std::string> categoryTitles_;
  std::map<JumpListCategory::Type, JumpListCategory> categories_;
};

std::ostream& operator<<(std::ostream& stream, JumpListEntry::Type type);
std::ostream& operator<<(std::ostream& stream, JumpListCategory::Type type);

}  // namespace tavrel::operating_system

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::operating_system::JumpListEntry::Type> {
  static std::string toValueName(const operating_system::JumpListEntry::Type& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::operating_system::JumpListCategory::Type> {
  static std::string toValueName(const operating_system::JumpListCategory::Type& value);
};
