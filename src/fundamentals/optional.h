#pragma once
// `Optional` is the foundation's name for a value that may be absent; lookups that
// find nothing return an empty one instead of throwing.
//
//   fundamentals::Optional<std::uint64_t> size = file_system::fileSize(path);
//   if (size) use(*size);

#include <optional>

namespace tavrel::fundamentals {

template <typename T>
using Optional = std::optional<T>;

inline constexpr std::nullopt_t nullopt = std::nullopt;

}  // namespace tavrel::fundamentals
