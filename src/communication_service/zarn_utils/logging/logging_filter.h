#pragma once
// Filters select log entries by context name and message text. A positive criterion lets an
// entry through even below an output's level; a negative one removes it. Patterns are
// ECMAScript regular expressions matched against the whole text; an empty pattern matches
// everything.
//
//   zarn::LoggingFilter filter;
//   filter.AddPositiveCriteria("Http.*", "");         // every line of HttpClient, HttpServer...
//   filter.AddNegativeCriteria("", ".*password.*");   // no line that mentions a password
//   filter.MatchNegative("HttpClient", "password=...");   // true
//
// Criteria are compiled when added (an invalid pattern throws std::regex_error); filters are
// read-only once configured and may be read from any thread.

#include <string>
#include <vector>

#include "communication_service/zarn_utils/encoding/regex_matcher.h"

namespace zarn {

class LoggingFilterCriteria {
public:
  LoggingFilterCriteria(const std::string& classNamePattern, const std::string& messagePattern);
  virtual ~LoggingFilterCriteria() = default;
  LoggingFilterCriteria(const LoggingFilterCriteria&) = default;
  LoggingFilterCriteria& operator=(const LoggingFilterCriteria&) = default;

  bool Match(const std::string& contextName, const std::string& message) const;
  const RegexMatcher& GetClassNameMatcher() const { return classNameMatcher_; }
  const RegexMatcher& GetMessageMatcher() const { return messageMatcher_; }
  // "classNameMatcher:(pattern),messageContentMatcher:(pattern)".
  virtual std::string ToString() const;

private:
  RegexMatcher classNameMatcher_;
  RegexMatcher messageMatcher_;
};

class LoggingFilterCriteriaList {
public:
  // A pair of patterns already in the list is not added again.
  void AddCriteria(const std::string& classNamePattern, const std::string& messagePattern);
  // True when some criterion matches both texts.
  bool Match(const std::string& contextName, const std::string& message) const;

  bool empty() const { return criteria_.empty(); }
  std::size_t size() const { return criteria_.size(); }
  std::vector<LoggingFilterCriteria>::const_iterator begin() const { return criteria_.begin(); }
  std::vector<LoggingFilterCriteria>::const_iterator end() const { return criteria_.end(); }

private:
  std::vector<LoggingFilterCriteria> criteria_;
};

class LoggingFilter {
public:
  virtual ~LoggingFilter() = default;

  void AddPositiveCriteria(const std::string& classNamePattern, const std::string& messagePattern);
  void AddNegativeCriteria(const std::string& classNamePattern, const std::string& messagePattern);
  void AddCriteria(const std::string& classNamePattern, const std::string& messagePattern, bool positive);

  bool MatchPositive(const std::string& contextName, const std::string& message) const;
  bool MatchNegative(const std::string& contextName, const std::string& message) const;
  bool IsPositiveEmpty() const { return positive_.empty(); }
  bool IsEmpty() const { return positive_.empty() && negative_.empty(); }

  const LoggingFilterCriteriaList& GetPositiveFilteringCriteriaList() const { return positive_; }
  const LoggingFilterCriteriaList& GetNegativeFilteringCriteriaList() const { return negative_; }
  // "positive:(criteria),negative:(criteria)", each list joined with ",".
  virtual std::string ToString() const;

private:
  LoggingFilterCriteriaList positive_;
  LoggingFilterCriteriaList negative_;
};

}  // namespace zarn
