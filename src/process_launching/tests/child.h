#pragma once
// Children for the process tests, started directly (not through the code under test).

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::process_launching::testing {

// Starts `arguments` (program path first) with the test's environment, or with
// `environment` when given.
pid_t spawnChild(const std::vector<std::string>& arguments, const std::vector<std::string>* environment = nullptr);
// Kills and collects a child started by `spawnChild`.
void stopChild(pid_t pid);
// Writes an executable shell script.
void writeScript(const std::filesystem::path& file, const std::string& body);
// Waits up to `seconds` until /proc no longer lists the process (it was collected).
bool waitUntilCollected(pid_t pid, int seconds);

}  // namespace tavrel::process_launching::testing
