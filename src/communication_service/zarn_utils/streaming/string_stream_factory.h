#pragma once
// Makers of byte streams, for code that needs a new stream per use (for example one per HTTP
// response body) without knowing where the bytes go.
//
//   std::shared_ptr<zarn::IStringStream> body = factory->Create();   // may be empty

#include <memory>

namespace zarn {

class IStringStream;

class IStringStreamFactory {
public:
  virtual ~IStringStreamFactory() = default;
  // A new stream, or an empty pointer when none can be made.
  virtual std::shared_ptr<IStringStream> Create() = 0;
};

}  // namespace zarn
