#pragma once
// Whether a release supports the in-game overlay; the numbers are those of the framed protocol.
//
//   writer.sendStartGameSessionRequest(oseq, pid, OverlaySupport::Enabled);

#include <cstdint>

namespace tavrel::fundamentals {

enum class OverlaySupport : std::int32_t { NotAvailable = 0, Disabled = 1, Enabled = 2 };

}  // namespace tavrel::fundamentals
