#pragma once
// Change-tracked text properties of lobbies, lobby members, user data and rich presence.
// `Properties` is a small map from name to value in the order names were first stored; it
// remembers what changed since its last `Commit`, and `CreateDiff` turns that into a
// `PropertiesDiff` (updated values and deleted names, both by ascending name), which is what
// travels between the game's thread, the worker thread and the services.
//
//   tavrel::common_1_92_2::Properties data;
//   data.Set("map", "dust");
//   data.Delete("mode");
//   tavrel::common_1_92_2::PropertiesDiff pending = data.CreateDiff();   // {map=dust}, {}
//   data.Commit();
//   pending.Merge(later);                                                // later changes win
//   lobbyProperties.ApplyDiff(pending).Commit();
//
// Names and values are byte strings; the empty text is an ordinary name and value. Lookups
// scan the entries: the maps are a game's few lobby or user values.

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "peer/zarn_utils/changable.h"

namespace tavrel::common_1_92_2 {

class PropertiesDiff;

class Property : public zarn_1_92_2::IChangable {
public:
  Property() = default;
  // A new property counts as changed.
  Property(const std::string& name, const std::string& value) : name_(name), value_(value), changed_(true) {}

  const std::string& GetName() const { return name_; }
  const std::string& GetValue() const { return value_; }
  // False, and nothing changes, when the value is the same.
  bool SetValue(const std::string& value);

  bool IsChanged() const override { return changed_; }
  void Commit() override { changed_ = false; }

  // Names and values; the changed flags are not compared.
  bool operator==(const Property& other) const { return name_ == other.name_ && value_ == other.value_; }

private:
  std::string name_;
  std::string value_;
  bool changed_ = false;
};

class Properties : public zarn_1_92_2::IChangable {
public:
  class Builder;
  using Entries = std::vector<Property>;
  using ConstIterator = Entries::const_iterator;
  using DeletionsIterator = std::set<std::string>::const_iterator;

  // Walks the changed entries in storage order.
  class UpdatesIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Property;
    using difference_type = std::ptrdiff_t;
    using pointer = const Property*;
    using reference = const Property&;

    UpdatesIterator(ConstIterator position, ConstIterator end);
    reference operator*() const { return *position_; }
    pointer operator->() const { return &*position_; }
    UpdatesIterator& operator++();
    bool operator==(const UpdatesIterator& other) const { return position_ == other.position_; }
    bool operator!=(const UpdatesIterator& other) const { return position_ != other.position_; }

  private:
    void SkipUnchanged();

    ConstIterator position_;
    ConstIterator end_;
  };

  Properties() = default;
  // Copies keep their own changed flags; no deletions, and the map itself unchanged.
  explicit Properties(const Entries& entries) : entries_(entries) {}

  // Stores or replaces a value; false when the name already holds it.
  bool Set(const std::string& name, const std::string& value);
  // Stores a copy unless the name is stored; never replaces.
  bool Insert(const Property& property);
  // Removes a stored name and records its deletion; false when there is none.
  bool Delete(const std::string& name);
  // The empty text for a name that is not stored.
  const std::string& GetValue(const std::string& name) const;
  // Forgets entries and deletions alike; nothing counts as deleted.
  void Clear();

  bool IsEmpty() const { return entries_.empty(); }
  std::uint32_t GetLength() const { return static_cast<std::uint32_t>(entries_.size()); }
  // Throws zarn_1_92_2::InvalidArgumentError for an index at or beyond GetLength.
  const Property& operator[](std::uint32_t index) const;

  ConstIterator Begin() const { return entries_.begin(); }
  ConstIterator End() const { return entries_.end(); }
  UpdatesIterator UpdatesBegin() const { return UpdatesIterator(entries_.begin(), entries_.end()); }
  UpdatesIterator UpdatesEnd() const { return UpdatesIterator(entries_.end(), entries_.end()); }
  DeletionsIterator DeletionsBegin() const { return deletions_.begin(); }
  DeletionsIterator DeletionsEnd() const { return deletions_.end(); }

  bool IsChanged() const override { return changed_; }
  void Commit() override;

  // The changed entries (a value set back to its old one still counts) and the deletions since
  // the last commit.
  PropertiesDiff CreateDiff() const;
  // Updates first, then deletions, each by ascending name; does not commit.
  Properties& ApplyDiff(const PropertiesDiff& diff);

  // The same entries in the same order; flags and deletions are not compared.
  bool operator==(const Properties& other) const { return entries_ == other.entries_; }
  bool operator!=(const Properties& other) const { return !(*this == other); }

private:
  Entries::iterator Find(const std::string& name);

  Entries entries_;
  std::set<std::string> deletions_;
  bool changed_ = false;
};

// Collects entries that all count as unchanged; the first value of a name stays on `Insert`.
class Properties::Builder {
public:
  Builder& Set(const std::string& name, const std::string& value);
  Builder& Insert(const Property& property);
  Properties Build() const { return Properties(entries_); }

private:
  Entries entries_;
};

class PropertiesDiff {
public:
  using Updates = std::map<std::string, std::string>;
  using Deletions = std::set<std::string>;

  PropertiesDiff() = default;
  explicit PropertiesDiff(const Properties& properties);
  PropertiesDiff(const Updates& updates, const Deletions& deletions) : updates_(updates), deletions_(deletions) {}

  Updates::const_iterator UpdatesBegin() const { return updates_.begin(); }
  Updates::const_iterator UpdatesEnd() const { return updates_.end(); }
  Deletions::const_iterator DeletionsBegin() const { return deletions_.begin(); }
  Deletions::const_iterator DeletionsEnd() const { return deletions_.end(); }

  // Folds in a later difference, so that the result acts as this one and then `later`: an
  // update cancels an earlier deletion, a deletion an earlier update; within `later` its
  // updates come before its deletions.
  PropertiesDiff& Merge(const PropertiesDiff& later);
  void Reset();
  bool IsEmpty() const { return updates_.empty() && deletions_.empty(); }

  bool operator==(const PropertiesDiff& other) const {
    return updates_ == other.updates_ && deletions_ == other.deletions_;
  }

private:
  Updates updates_;
  Deletions deletions_;
};

}  // namespace tavrel::common_1_92_2
