#pragma once
// Whether a text would change length under Unicode canonical decomposition (NFD): file names
// uploaded in precomposed form ("é" as U+00E9) are noted, since other systems store them
// decomposed.
//
//   if (ExpandedOnNfd(filePath)) logger.Info("Filepath is not in NFD form");

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel::communication_service {

// The code points of the Basic Multilingual Plane whose NFD has more than one code point, sorted.
extern const std::array<std::uint16_t, 12190> EXPANDED_ON_NFD_CHARACTERS;

bool ExpandedOnNfd(wchar_t codePoint);
bool ExpandedOnNfd(const std::wstring& text);
// Text that is not valid UTF-8 is checked up to its first invalid byte.
bool ExpandedOnNfd(const std::string& utf8);

}  // namespace tavrel::communication_service
