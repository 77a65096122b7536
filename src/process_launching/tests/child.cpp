#include "process_launching/tests/child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace tavrel::process_launching::testing {

pid_t spawnChild(const std::vector<std::string>& arguments, const std::vector<std::string>* environment) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> vector;
  for (auto& text : texts) vector.push_back(text.data());
  vector.push_back(nullptr);
  std::vector<std::string> variables = environment != nullptr ? *environment : std::vector<std::string>{};
  std::vector<char*> variableVector;
  for (auto& variable : variables) variableVector.push_back(variable.data());
  variableVector.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, texts.front().c_str(), nullptr, nullptr, vector.data(),
                        environment != nullptr ? variableVector.data() : environ),
            0);
  return pid;
}

void stopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void writeScript(const std::filesystem::path& file, const std::string& body) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

bool waitUntilCollected(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat status {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &status) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace tavrel::process_launching::testing
