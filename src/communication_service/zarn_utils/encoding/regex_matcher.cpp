#include "communication_service/zarn_utils/encoding/regex_matcher.h"

namespace zarn {

RegexMatcher::RegexMatcher(const std::string& pattern, RegexSyntaxOptionType options)
    : matchAnything_(pattern.empty()),
      regex_(pattern.empty() ? nullptr : std::make_shared<const std::regex>(pattern, options)),
      pattern_(pattern) {}

bool RegexMatcher::Match(const std::string& text) const { return matchAnything_ || std::regex_match(text, *regex_); }

}  // namespace zarn
