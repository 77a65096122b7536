#pragma once
// How the HTTP model's types print: each takes a few option letters between the braces
// ("{:uo}" is the request's URL with sensitive query values masked) and writes the same text to
// an output stream as to "{}".
//
//   fmt::format("{:uo}", request);      // "https://host/path?token=ab...yz"
//   std::cout << response;              // the full response dump

#include <string_view>

#include <fmt/format.h>

namespace tavrel::http::internals {

// Reads the option letters up to the closing brace; letters outside `accepted` are refused.
class OptionLetters {
public:
  constexpr explicit OptionLetters(std::string_view accepted) : accepted_(accepted) {}

  constexpr auto parse(fmt::format_parse_context& context) {
    auto position = context.begin();
    while (position != context.end() && *position != '}') {
      if (accepted_.find(*position) == std::string_view::npos || count_ == maxLetters) {
        throw fmt::format_error("Unknown format option");
      }
      letters_[count_++] = *position;
      ++position;
    }
    return position;
  }

  constexpr bool has(char letter) const {
    return std::string_view(letters_, count_).find(letter) != std::string_view::npos;
  }
  constexpr bool none() const { return count_ == 0; }

private:
  static constexpr std::size_t maxLetters = 4;

  std::string_view accepted_;
  char letters_[maxLetters] = {};
  std::size_t count_ = 0;
};

}  // namespace tavrel::http::internals
