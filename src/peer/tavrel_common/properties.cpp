#include "peer/tavrel_common/properties.h"

#include <algorithm>

#include "peer/zarn_utils/error.h"

namespace tavrel::common_1_92_2 {

namespace {

// What GetValue gives for a name that is not stored; made at load time, never changed.
const std::string kNoPropertyValue;

template <typename Entries>
auto FindPropertyByName(Entries& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(),
                      [&name](const Property& entry) { return entry.GetName() == name; });
}

std::pair<std::string, std::string> ToPair(const Property& property) {
  return {property.GetName(), property.GetValue()};
}

}  // namespace

bool Property::SetValue(const std::string& value) {
  if (value == value_) return false;
  value_ = value;
  changed_ = true;
  return true;
}

Properties::UpdatesIterator::UpdatesIterator(ConstIterator position, ConstIterator end)
    : position_(position), end_(end) {
  SkipUnchanged();
}

Properties::UpdatesIterator& Properties::UpdatesIterator::operator++() {
  ++position_;
  SkipUnchanged();
  return *this;
}

void Properties::UpdatesIterator::SkipUnchanged() {
  while (position_ != end_ && !position_->IsChanged()) ++position_;
}

Properties::Entries::iterator Properties::Find(const std::string& name) { return FindPropertyByName(entries_, name); }

bool Properties::Set(const std::string& name, const std::string& value) {
  if (deletions_.erase(name) > 0) {
    entries_.emplace_back(name, value);
    changed_ = true;
    return true;
  }
  const auto entry = Find(name);
  if (entry == entries_.end()) {
    entries_.emplace_back(name, value);
  } else if (!entry->SetValue(value)) {
    return false;
  }
  changed_ = true;
  return true;
}

bool Properties::Insert(const Property& property) {
  if (deletions_.erase(property.GetName()) == 0 && Find(property.GetName()) != entries_.end()) return false;
  entries_.push_back(property);
  changed_ = true;
  return true;
}

bool Properties::Delete(const std::string& name) {
  if (deletions_.count(name) > 0) return false;
  const auto entry = Find(name);
  if (entry == entries_.end()) return false;
  deletions_.insert(name);
  entries_.erase(entry);
  changed_ = true;
  return true;
}

const std::string& Properties::GetValue(const std::string& name) const {
  const auto entry = FindPropertyByName(entries_, name);
  return entry == entries_.end() ? kNoPropertyValue : entry->GetValue();
}

void Properties::Clear() {
  entries_.clear();
  deletions_.clear();
  changed_ = false;
}

const Property& Properties::operator[](std::uint32_t index) const {
  if (index >= entries_.size()) {
    throw zarn_1_92_2::InvalidArgumentError("Property index out of range: index=%u, length=%u", index, GetLength());
  }
  return entries_[index];
}

void Properties::Commit() {
  deletions_.clear();
  for (Property& entry : entries_) entry.Commit();
  changed_ = false;
}

PropertiesDiff Properties::CreateDiff() const { return PropertiesDiff(*this); }

Properties& Properties::ApplyDiff(const PropertiesDiff& diff) {
  for (auto update = diff.UpdatesBegin(); update != diff.UpdatesEnd(); ++update) Set(update->first, update->second);
  for (auto deletion = diff.DeletionsBegin(); deletion != diff.DeletionsEnd(); ++deletion) Delete(*deletion);
  return *this;
}

Properties::Builder& Properties::Builder::Set(const std::string& name, const std::string& value) {
  const auto entry = FindPropertyByName(entries_, name);
  if (entry == entries_.end()) {
    entries_.emplace_back(name, value);
    entries_.back().Commit();
  } else {
    entry->SetValue(value);
    entry->Commit();
  }
  return *this;
}

Properties::Builder& Properties::Builder::Insert(const Property& property) {
  if (FindPropertyByName(entries_, property.GetName()) == entries_.end()) {
    entries_.push_back(property);
    entries_.back().Commit();
  }
  return *this;
}

PropertiesDiff::PropertiesDiff(const Properties& properties)
    : deletions_(properties.DeletionsBegin(), properties.DeletionsEnd()) {
  std::transform(properties.UpdatesBegin(), properties.UpdatesEnd(), std::inserter(updates_, updates_.end()), ToPair);
}

PropertiesDiff& PropertiesDiff::Merge(const PropertiesDiff& later) {
  for (const auto& [name, value] : later.updates_) {
    updates_[name] = value;
    deletions_.erase(name);
  }
  for (const std::string& name : later.deletions_) {
    updates_.erase(name);
    deletions_.insert(name);
  }
  return *this;
}

void PropertiesDiff::Reset() {
  updates_.clear();
  deletions_.clear();
}

}  // namespace tavrel::common_1_92_2
