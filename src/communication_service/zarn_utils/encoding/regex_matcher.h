#pragma once
// Whole-text regular-expression matching (ECMAScript by default), with the empty pattern
// matching every text without consulting the engine.
//
//   zarn::RegexMatcher matcher("Http.*");
//   matcher.Match("HttpClient");   // true
//   matcher.Match("MyHttp");       // false: the whole text must match
//
// A pattern the engine rejects throws std::regex_error from the constructor.

#include <memory>
#include <regex>
#include <string>

namespace zarn {

using RegexSyntaxOptionType = std::regex_constants::syntax_option_type;

class RegexMatcher {
public:
  explicit RegexMatcher(const std::string& pattern, RegexSyntaxOptionType options = std::regex_constants::ECMAScript);
  virtual ~RegexMatcher() = default;
  RegexMatcher(const RegexMatcher&) = default;
  RegexMatcher& operator=(const RegexMatcher&) = default;

  bool Match(const std::string& text) const;
  bool MatchAnything() const { return matchAnything_; }
  // The pattern as given.
  virtual std::string ToString() const { return pattern_; }

private:
  bool matchAnything_;
  // Shared so that copies of a criterion do not compile the pattern again.
  std::shared_ptr<const std::regex> regex_;
  std::string pattern_;
};

}  // namespace zarn
