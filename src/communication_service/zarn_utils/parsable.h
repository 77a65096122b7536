#pragma once
// Values that read themselves from text: `T` has a static `bool Parse(const std::string&, T&)`
// that leaves the output unchanged on failure. Configuration and JSON readers take such
// functions as their conversions.

namespace zarn {

template <typename T>
class Parsable {
protected:
  Parsable() = default;
  ~Parsable() = default;
};

}  // namespace zarn
