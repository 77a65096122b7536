#include "fundamentals/abort_signal.h"

namespace tavrel::fundamentals {

constinit const AbortSignal AbortSignal::nonAbortable_{};

void AbortSignal::signal(AbortReason reason) {
  std::lock_guard lock(mutex_);
  raised_.store(true);
  reason_ = reason;
}

AbortReason AbortSignal::reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

void AbortSignal::reset() {
  std::lock_guard lock(mutex_);
  raised_.store(false);
  reason_ = AbortReason::None;
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<AbortReason>::toValueName(const AbortReason& value) {
  static constexpr std::array<std::string_view, 6> names{
      "None", "ClientShutdown", "UserRequestedSuspend", "UserRequestedDelete", "AuthLost", "ProductUninstalled"};
  return nameInSequence("AbortReason", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
