#pragma once
// The answers the user gave to games' licence agreements, cached in "eulas.json" in the
// shared support folder: {"eulas": [{"grk": "<platform>_<id>", "response": true}, ...]}.
//
//   if (!eula_preferences::isEulaAccepted(releaseKey)) askUser();
//   eula_preferences::cacheEulaResponse(releaseKey, accepted);
//
// Nothing is kept in memory; every call reads the file. Entries that are not objects, a
// "grk" that is no release key or a missing "response" make the call throw (the file stays).

#include "fundamentals/game_release_key.h"

namespace tavrel::preferences::eula_preferences {

// The stored answer; false when none is stored or the file cannot be read.
bool isEulaAccepted(const fundamentals::GameReleaseKey& releaseKey);

// Stores the answer in the first entry of the release, or in a new one; a file that cannot
// be read is left as it is and the answer is not stored.
void cacheEulaResponse(const fundamentals::GameReleaseKey& releaseKey, bool accepted);

// Deletes "eulas.json"; a missing file counts as deleted. Throws `file_system::FileError`.
void deleteEnvironmentJson();

}  // namespace tavrel::preferences::eula_preferences
