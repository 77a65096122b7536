#pragma once
// A set of raw pointers that may change while a pass over it runs: a member visited by the
// pass may remove itself or any other member, and the pass neither visits a removed member nor
// touches a dangling one. Members are not owned. The order of a pass is unspecified.
//
//   zarn::IterablePtrSet<Listener> listeners;
//   listeners.Add(&listener);
//   listeners.ForEach([](Listener* each) { each->OnEvent(); });   // may call Remove on any
//
// A member added during a pass joins the set when the pass ends, so the pass never sees the
// set rehash under it; it is not visited by that pass.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

namespace zarn {

template <typename T>
class IterablePtrSet {
public:
  IterablePtrSet() = default;
  IterablePtrSet(const IterablePtrSet&) = delete;
  IterablePtrSet& operator=(const IterablePtrSet&) = delete;
  virtual ~IterablePtrSet() = default;

  // Adding a member twice changes nothing.
  void Add(T* element) {
    if (!cursor_) {
      elements_.insert(element);
    } else if (!elements_.contains(element) && std::find(added_.begin(), added_.end(), element) == added_.end()) {
      added_.push_back(element);
    }
  }

  // Removing an absent member changes nothing; safe during a pass, also for the member that
  // would be visited next.
  void Remove(T* element) {
    std::erase(added_, element);
    const auto found = elements_.find(element);
    if (found == elements_.end()) return;
    if (cursor_ && *cursor_ == found) ++*cursor_;
    elements_.erase(found);
  }

  bool Contains(T* element) const {
    return elements_.contains(element) || std::find(added_.begin(), added_.end(), element) != added_.end();
  }
  std::size_t Size() const { return elements_.size() + added_.size(); }

  // Calls `visit` once with every member present when the pass started and still present when
  // its turn comes. Passes do not nest.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    cursor_ = elements_.begin();
    try {
      while (*cursor_ != elements_.end()) {
        T* element = **cursor_;
        ++*cursor_;
        visit(element);
      }
    } catch (...) {
      EndPass();
      throw;
    }
    EndPass();
  }

private:
  using Iterator = typename std::unordered_set<T*>::iterator;

  void EndPass() {
    cursor_.reset();
    elements_.insert(added_.begin(), added_.end());
    added_.clear();
  }

  std::unordered_set<T*> elements_;
  // The member that the running pass visits next.
  std::optional<Iterator> cursor_;
  std::vector<T*> added_;
};

}  // namespace zarn
