#include "platform/process_info/process_details.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

namespace tavrel::platform::process_details {

namespace {

constexpr std::string_view deletedSuffix = " (deleted)";

std::string procFile(pid_t pid, std::string_view name) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(name);
}

bool processFolderExists(pid_t pid) {
  struct stat status {};
  return pid > 0 && ::stat(("/proc/" + std::to_string(pid)).c_str(), &status) == 0;
}

[[noreturn]] void throwError(int error, pid_t pid, std::string_view what) {
  throw std::system_error(error, std::generic_category(), std::string(what) + " of process " + std::to_string(pid));
}

// The whole file; a process that has gone reads as ESRCH.
std::string readProcFile(pid_t pid, std::string_view name) {
  if (pid <= 0) throwError(ESRCH, pid, name);
  std::ifstream file(procFile(pid, name), std::ios::binary);
  if (!file) {
    const int error = errno;
    if (!processFolderExists(pid)) throwError(ESRCH, pid, name);
    throwError(error == 0 ? EIO : error, pid, name);
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The texts of a file that ends each with a zero byte.
std::vector<std::string> splitAtZeroBytes(const std::string& text) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    texts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold blanks and
// parentheses: the first is the state (field 3 of the file).
std::vector<std::string> statFieldsAfterName(pid_t pid) {
  const auto text = readProcFile(pid, "stat");
  const auto close = text.rfind(')');
  if (close == std::string::npos) throwError(EIO, pid, "stat");
  std::istringstream stream(text.substr(close + 1));
  return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

}  // namespace

std::vector<pid_t> processIds() {
  std::vector<pid_t> ids;
  std::error_code error;
  for (std::filesystem::directory_iterator it{"/proc", error}, end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    pid_t pid = 0;
    const auto* nameEnd = name.data() + name.size();
    const auto result = std::from_chars(name.data(), nameEnd, pid);
    if (result.ec == std::errc{} && result.ptr == nameEnd && pid > 0) ids.push_back(pid);
  }
  return ids;
}

std::string executablePath(pid_t pid) {
  if (pid <= 0) throwError(ESRCH, pid, "executable");
  std::string buffer(4096, '\0');
  const auto length = ::readlink(procFile(pid, "exe").c_str(), buffer.data(), buffer.size());
  if (length < 0) {
    const int error = errno;
    if (!processFolderExists(pid)) throwError(ESRCH, pid, "executable");
    if (error == ENOENT) return {};
    throwError(error, pid, "executable");
  }
  buffer.resize(static_cast<std::size_t>(length));
  if (buffer.ends_with(deletedSuffix)) buffer.resize(buffer.size() - deletedSuffix.size());
  return buffer;
}

uid_t effectiveUserId(pid_t pid) {
  std::istringstream status(readProcFile(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream ids(line.substr(4));
    uid_t real = 0;
    uid_t effective = 0;
    if (ids >> real >> effective) return effective;
  }
  throwError(EIO, pid, "effective user");
}

std::vector<std::string> commandLine(pid_t pid) { return splitAtZeroBytes(readProcFile(pid, "cmdline")); }

std::vector<std::string> environment(pid_t pid) { return splitAtZeroBytes(readProcFile(pid, "environ")); }

std::uint64_t startTime(pid_t pid) {
  constexpr std::size_t startTimeField = 22 - 3;
  const auto fields = statFieldsAfterName(pid);
  std::uint64_t ticks = 0;
  if (fields.size() <= startTimeField) throwError(EIO, pid, "start time");
  const auto& field = fields[startTimeField];
  const auto result = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (result.ec != std::errc{}) throwError(EIO, pid, "start time");
  return ticks;
}

bool isAlive(pid_t pid) {
  try {
    const auto fields = statFieldsAfterName(pid);
    return !fields.empty() && fields.front() != "Z" && fields.front() != "X";
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace tavrel::platform::process_details
