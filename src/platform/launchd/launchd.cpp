#include "platform/launchd/launchd.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process_info/process_info.h"

namespace tavrel::platform::launchd {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<pid_t> runningInstances(const Job& job) {
  return process_info::processesRunningExecutable(std::filesystem::path(job.program).filename().string());
}

// Runs the program as a grandchild in a session of its own, so it outlives its starter and
// leaves no zombie behind. Only async-signal-safe calls happen between fork and exec.
bool startDetached(const Job& job, std::error_code& error) {
  std::vector<std::string> words{job.program};
  words.insert(words.end(), job.arguments.begin(), job.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return true;
}

}  // namespace

std::optional<Job> readJob(const std::string& propertyListPath, std::error_code& error) {
  std::ifstream file(propertyListPath);
  if (!file) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  Job job;
  std::string line;
  while (std::getline(file, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (key == "Label") {
      job.label = value;
    } else if (key == "Program") {
      job.program = value;
    } else if (key == "ProgramArguments") {
      std::istringstream words(value);
      for (std::string word; words >> word;) job.arguments.push_back(word);
    }
  }
  if (job.program.empty()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  error.clear();
  return job;
}

bool controlFileCreated(const std::string& propertyListPath, std::error_code& error) {
  const auto job = readJob(propertyListPath, error);
  if (!job) return false;
  if (!runningInstances(*job).empty()) return true;
  return startDetached(*job, error);
}

bool controlFileRemoved(const std::string& propertyListPath, std::error_code& error) {
  const auto job = readJob(propertyListPath, error);
  if (!job) return false;
  for (const pid_t pid : runningInstances(*job)) {
    if (::kill(pid, SIGTERM) != 0 && errno != ESRCH) error = std::error_code(errno, std::generic_category());
  }
  return !error;
}

}  // namespace tavrel::platform::launchd
