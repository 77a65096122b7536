#pragma once
// Creating files and reading or writing their contents.
//
// `createNewFile` with a size lays out a download at its full length at once (one seek and
// a one-byte write); `writeToFile` with an offset puts chunks in place without truncating;
// the byte-array forms replace a file atomically. Readers give an empty `Optional` for a
// missing or unreadable file.
//
//   createNewFile(target + ".download", totalSize);
//   writeToFile(target + ".download", chunk, chunkOffset);
//   if (auto tail = reverseFilePartialContents(logFile, 4096, 4096)) attach(*tail);

#include "fundamentals/optional.h"

#include <cstdint>
#include <string>
#include <string_view>

class QByteArray;

namespace tavrel::file_system {

class Path;

// A regular file, or a link to one, stands at the path (file URLs accepted).
bool fileExists(const Path& path);
fundamentals::Optional<std::uint64_t> fileSize(const Path& path);

// A file of exactly `size` bytes (zeros) exists afterwards; an existing regular file of that
// size is kept as it is. Throws `DirectoryError` or `FileError`.
void createNewFile(const Path& path, std::uint64_t size);
// Replaces the file atomically by one holding exactly `bytes`. Throws `DirectoryError` or `FileError`.
void createNewFile(const Path& path, const QByteArray& bytes);

// Atomic replacement; true when the file now holds exactly `bytes`.
bool writeToFile(const Path& path, const QByteArray& bytes);
// Writes at `offset`, creating a missing file (an existing one is never truncated, so
// writers of other ranges lose nothing); bytes after the range are kept.
bool writeToFile(const Path& path, const std::string& text, std::uint64_t offset);
bool writeToFile(const Path& path, std::string_view text, std::uint64_t offset);

fundamentals::Optional<std::string> fileContents(const Path& path);
// Up to `size` bytes from `offset`; fewer at the end of the file.
fundamentals::Optional<std::string> filePartialContents(const Path& path, std::uint64_t offset, std::uint64_t size);
// Up to `size` bytes starting `distance` bytes before the end (at the start when the file is shorter).
fundamentals::Optional<std::string> reverseFilePartialContents(const Path& path, std::int64_t distance,
                                                               std::uint64_t size);

}  // namespace tavrel::file_system
