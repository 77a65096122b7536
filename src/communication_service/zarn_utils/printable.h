#pragma once
// Values that print themselves; `String::Join` and diagnostics use their text form.

#include <string>

namespace zarn {

class IPrintable {
public:
  virtual ~IPrintable() = default;
  virtual std::string ToString() const = 0;
};

}  // namespace zarn
