#pragma once
// Points in time as the record texts of product management show them: UTC date and time,
// "2024-05-01 12:00:00", with the microseconds after a full stop where asked.

#include <chrono>
#include <string>

namespace tavrel::product_management::internals {

std::string utcDateTime(std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds> time);
std::string utcDateTimeWithMicroseconds(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time);

}  // namespace tavrel::product_management::internals
