#include "operating_system/jump_list.h"

#include "error_handling/traced_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tavrel::operating_system {

JumpListEntry::JumpListEntry(Type type) : type_(type) {}

JumpListEntry::JumpListEntry(Type type, std::string title, std::string filePath, std::vector<std::string> arguments,
                             fundamentals::Optional<std::string> iconFilename)
    : type_(type),
      title_(std::move(title)),
      filePath_(std::move(filePath)),
      arguments_(std::move(arguments)),
      iconFilename_(std::move(iconFilename)) {}

JumpListCategory::JumpListCategory(Type type) : type_(type) {}

JumpListCategory& JumpListCategory::addEntry(const JumpListEntry& entry) {
  if (entry.type() != JumpListEntry::Type::Regular) {
    throw error_handling::TracedError("Only regular tasks may be added using addEntry(JumpListEntry).");
  }
  // Separators have an empty title, so an untitled entry cannot follow one.
  const bool taken = std::any_of(entries_.begin(), entries_.end(),
                                 [&entry](const JumpListEntry& existing) { return existing.title() == entry.title(); });
  if (taken) {
    throw error_handling::TracedError(
        fmt::format("Entry with title '{}' already exists in category '{}'.", entry.title(), type_));
  }
  entries_.push_back(entry);
  return *this;
}

JumpListCategory& JumpListCategory::addEntry(const std::string& title, const std::string& filePath,
                                             const std::vector<std::string>& arguments,
                                             const fundamentals::Optional<std::string>& iconFilename) {
  return addEntry(JumpListEntry(JumpListEntry::Type::Regular, title, filePath, arguments, iconFilename));
}

JumpListCategory& JumpListCategory::addSeparator() {
  if (type_ != Type::Tasks) {
    throw error_handling::TracedError("Separators are only allowed in 'Tasks' category.");
  }
  entries_.emplace_back(JumpListEntry::Type::Separator);
  return *this;
}

JumpList::JumpList(std::string cacheFolder, std::map<JumpListCategory::Type, std::string> categoryTitles)
    : cacheFolder_(std::move(cacheFolder)), categoryTitles_(std::move(categoryTitles)) {}

JumpListCategory& JumpList::addCategory(JumpListCategory::Type type) {
  if (categories_.contains(type)) {
    throw error_handling::TracedError(fmt::format("Category with type '{}' already exists in this jump list.", type));
  }
  return categories_.emplace(type, JumpListCategory(type)).first->second;
}

void JumpList::create() {}

void JumpList::remove() {}

std::ostream& operator<<(std::ostream& stream, JumpListEntry::Type type) {
  return stream << fundamentals::enum_traits::formatName(type);
}

std::ostream& operator<<(std::ostream& stream, JumpListCategory::Type type) {
  return stream << fundamentals::enum_traits::formatName(type);
}

}  // namespace tavrel::operating_system

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<operating_system::JumpListEntry::Type>::toValueName(
    const operating_system::JumpListEntry::Type& value) {
  static constexpr std::array<std::string_view, 2> names{"Regular", "Separator"};
  return nameInSequence("JumpListEntry::Type", names, value);
}

std::string EnumTraits<operating_system::JumpListCategory::Type>::toValueName(
    const operating_system::JumpListCategory::Type& value) {
  static constexpr std::array<std::string_view, 2> names{"Recent", "Tasks"};
  return nameInSequence("JumpListCategory::Type", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
