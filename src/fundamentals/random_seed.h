#pragma once
// Seeds for random-number engines, drawn from the one process-wide random device that reads
// "/dev/urandom", under its mutex.
//
//   std::mt19937_64 engine(fundamentals::drawRandomSeed());

#include <cstdint>

namespace tavrel::fundamentals {

std::uint64_t drawRandomSeed();

}  // namespace tavrel::fundamentals
