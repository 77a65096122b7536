#pragma once
// Keeping a damaged file instead of deleting it. A database or settings file that cannot be
// used is moved aside before a new one takes its name, so its data can still be recovered by
// hand. The copies are numbered: "<file>.corrupt" is the newest, "<file>.corrupt.1" the one
// before it, and so on up to "<file>.corrupt.4". Only when all five exist is the oldest
// deleted to make room; nothing else is ever deleted.
//
//   keepCorruptCopy(Path(dbPath), {"-wal", "-shm", "-journal"});
//   // "<dbPath>" is now "<dbPath>.corrupt", "<dbPath>-wal" is "<dbPath>.corrupt-wal", ...

#include "file_system/path.h"

#include <initializer_list>
#include <string_view>

namespace tavrel::file_system {

inline constexpr int keptCorruptCopies = 5;

// Moves `file`, and each "<file><suffix>" of `companionSuffixes` that exists, to the newest
// copy's name ("<file>.corrupt", "<file>.corrupt<suffix>"). First every older copy, with its
// companions, moves one number up into the lowest free number; when none is free, the oldest
// copy and its companions are deleted. Nothing happens when neither the file nor a companion
// exists. Failures throw `FileError` or `DirectoryError`. Returns the newest copy's name.
Path keepCorruptCopy(const Path& file, std::initializer_list<std::string_view> companionSuffixes = {});
// The same where the copies have a name of their own: `newestCopy`, "<newestCopy>.1", ...
Path keepCorruptCopy(const Path& file, const Path& newestCopy,
                     std::initializer_list<std::string_view> companionSuffixes = {});

}  // namespace tavrel::file_system
