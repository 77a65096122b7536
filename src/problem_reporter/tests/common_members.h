#pragma once
// The report message without the members that every report adds about the program and the
// machine, for tests that compare a report operation's own members.

#include <regex>
#include <string>

namespace tavrel::problem_reporter::legacy::testing_support {

inline std::string withoutCommonMembers(std::string message) {
  static const std::regex common(
      R"re("(applicationType|clientVersion|osIdentification|os|detectedOsVersion|updateChannel|nodeName|nodeId|)re"
      R"re(environment)":"(?:[^"\\]|\\.)*")re");
  message = std::regex_replace(message, common, "");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{",,", ","}, {"{,", "{"}, {",}", "}"}}) {
    for (auto at = message.find(from); at != std::string::npos; at = message.find(from)) message.replace(at, 2, to);
  }
  return message;
}

}  // namespace tavrel::problem_reporter::legacy::testing_support
