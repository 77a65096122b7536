#pragma once
// `SuperMap`: an ordered multimap of texts that keeps duplicate keys in insertion order, with
// `add` and `remove`. HTTP headers use the case-insensitive ordering, so that a header is
// found and removed whatever the letter case of its name; URL query parameters use byte order.
//
//   zarn::SuperMap<zarn::StringCaseInsensitiveComparator> headers;
//   headers.add("Accept", "application/json");
//   headers.remove("accept");            // gone

#include <strings.h>

#include <functional>
#include <map>
#include <string>

namespace zarn {

struct StringCaseInsensitiveComparator {
  bool operator()(const std::string& left, const std::string& right) const {
    return ::strcasecmp(left.c_str(), right.c_str()) < 0;
  }
};

// Both return the map, so that calls chain.
template <typename Compare = std::less<std::string>>
class SuperMap : public std::multimap<std::string, std::string, Compare> {
public:
  SuperMap& add(const std::string& key, const std::string& value) {
    this->emplace(key, value);
    return *this;
  }
  SuperMap& remove(const std::string& key) {
    this->erase(key);
    return *this;
  }
};

}  // namespace zarn
