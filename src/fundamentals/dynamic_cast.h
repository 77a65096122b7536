#pragma once
// `dynamicCast`: the object an owning pointer holds, as a reference to its real type, checked at
// run time. A null pointer or an object of another type throws `BadCast`.
//
//   std::unique_ptr<ProviderBase> base = ...;
//   auto& provider = fundamentals::dynamicCast<ReleasesProvider>(base);

#include <memory>
#include <string>
#include <typeinfo>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {

class BadCast : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

template <typename Target, typename Base>
Target& dynamicCast(const std::unique_ptr<Base>& pointer) {
  if (auto* target = dynamic_cast<Target*>(pointer.get())) return *target;
  throw BadCast(std::string("Failed to dynamic cast type '") + typeid(Base).name() + "' to '" + typeid(Target).name() +
                "'.");
}

}  // namespace tavrel::fundamentals
