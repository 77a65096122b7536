#pragma once
// Copies of C strings for C interfaces that hand ownership to the caller. The caller frees each
// string and each array with array delete.
//
//   char* copy = nullptr;
//   copyString(name, &copy);
//   ...
//   delete[] copy;

namespace tavrel::fundamentals {

// `*output` receives a new copy, or a null pointer when `source` is null.
void copyString(const char* source, char** output);

// `*output` receives a new array of `size` entries: copies of the first min(count, size)
// strings (null ones stay null), then null entries; a null `source` gives a null output.
// A negative count or size throws `std::invalid_argument`.
void copyStringArray(int count, const char* const* source, int size, char*** output);

}  // namespace tavrel::fundamentals
