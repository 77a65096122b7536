#pragma once
// A one-way stop request shared by the owner of some work and the worker. The worker tests it
// between steps; the owner raises it with a reason.
//
//   void download(const AbortSignal& abort) {
//     for (auto& chunk : chunks) {
//       if (abort) return;
//       fetch(chunk);
//     }
//   }
//   abortSignal.signal(AbortReason::UserRequestedSuspend);

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

enum class AbortReason : std::int32_t {
  None = 0,
  ClientShutdown = 1,
  UserRequestedSuspend = 2,
  UserRequestedDelete = 3,
  AuthLost = 4,
  ProductUninstalled = 5,
};

class AbortSignal {
public:
  constexpr AbortSignal() = default;
  AbortSignal(const AbortSignal&) = delete;
  AbortSignal& operator=(const AbortSignal&) = delete;

  // Lock-free: workers test this often.
  explicit operator bool() const { return raised_.load(); }

  // Raising again keeps the signal raised and replaces the reason.
  void signal(AbortReason reason);
  AbortReason reason() const;
  void reset();

  // Never raised; for operations that take a signal but cannot be aborted.
  static const AbortSignal nonAbortable_;

private:
  // Serialises raising, resetting and reading the reason, so a reader sees the flag and the
  // reason of one and the same raise.
  mutable std::mutex mutex_;
  std::atomic<bool> raised_{false};
  AbortReason reason_{AbortReason::None};
};

}  // namespace tavrel::fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::AbortReason> {
  static std::string toValueName(const AbortReason& value);
};

// Abort reasons print by name only; they take no format specifier.
template <>
struct fmt::formatter<tavrel::fundamentals::AbortReason> {
  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && *it != '}') throw format_error("Unknown enum format specifier");
    return it;
  }

  auto format(const tavrel::fundamentals::AbortReason& value, format_context& context) const {
    return fmt::format_to(context.out(), "{}", tavrel::fundamentals::enum_traits::formatName(value));
  }
};
