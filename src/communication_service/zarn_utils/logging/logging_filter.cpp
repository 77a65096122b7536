#include "communication_service/zarn_utils/logging/logging_filter.h"

#include <algorithm>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

LoggingFilterCriteria::LoggingFilterCriteria(const std::string& classNamePattern, const std::string& messagePattern)
    : classNameMatcher_(classNamePattern), messageMatcher_(messagePattern) {}

bool LoggingFilterCriteria::Match(const std::string& contextName, const std::string& message) const {
  return classNameMatcher_.Match(contextName) && messageMatcher_.Match(message);
}

std::string LoggingFilterCriteria::ToString() const {
  return "classNameMatcher:(" + classNameMatcher_.ToString() + "),messageContentMatcher:(" +
         messageMatcher_.ToString() + ")";
}

void LoggingFilterCriteriaList::AddCriteria(const std::string& classNamePattern, const std::string& messagePattern) {
  const bool present = std::any_of(criteria_.begin(), criteria_.end(), [&](const LoggingFilterCriteria& criteria) {
    return criteria.GetClassNameMatcher().ToString() == classNamePattern &&
           criteria.GetMessageMatcher().ToString() == messagePattern;
  });
  if (!present) criteria_.emplace_back(classNamePattern, messagePattern);
}

bool LoggingFilterCriteriaList::Match(const std::string& contextName, const std::string& message) const {
  return std::any_of(criteria_.begin(), criteria_.end(),
                     [&](const LoggingFilterCriteria& criteria) { return criteria.Match(contextName, message); });
}

void LoggingFilter::AddPositiveCriteria(const std::string& classNamePattern, const std::string& messagePattern) {
  positive_.AddCriteria(classNamePattern, messagePattern);
}

void LoggingFilter::AddNegativeCriteria(const std::string& classNamePattern, const std::string& messagePattern) {
  negative_.AddCriteria(classNamePattern, messagePattern);
}

void LoggingFilter::AddCriteria(const std::string& classNamePattern, const std::string& messagePattern, bool positive) {
  (positive ? positive_ : negative_).AddCriteria(classNamePattern, messagePattern);
}

bool LoggingFilter::MatchPositive(const std::string& contextName, const std::string& message) const {
  return positive_.Match(contextName, message);
}

bool LoggingFilter::MatchNegative(const std::string& contextName, const std::string& message) const {
  return negative_.Match(contextName, message);
}

std::string LoggingFilter::ToString() const {
  return "positive:(" + String::Join(positive_, ",") + "),negative:(" + String::Join(negative_, ",") + ")";
}

}  // namespace zarn
