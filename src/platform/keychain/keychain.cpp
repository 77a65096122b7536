#include "platform/keychain/keychain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "service_library/application_environment.h"

namespace tavrel::platform::keychain {

namespace {

using Entries = std::map<std::string, std::string>;

std::error_code lastError() { return {errno, std::generic_category()}; }

bool isPlainName(const std::string& service) {
  if (service.empty() || service.front() == '.') return false;
  for (const char c : service) {
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::string toHex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

std::optional<std::string> fromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string storeFile(const std::string& service) { return storeDirectory() + "/" + service + ".keychain"; }

bool ensureDirectory(std::error_code& error) {
  const std::string parent = ApplicationEnvironment::libraryAppSupportPath();
  for (const std::string& folder : {parent, storeDirectory()}) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = lastError();
      return false;
    }
  }
  // A folder made earlier with wider rights is narrowed: it holds secrets.
  if (::chmod(storeDirectory().c_str(), 0700) != 0) {
    error = lastError();
    return false;
  }
  return true;
}

// Held while a file is read and replaced, so that two processes never lose each other's entries.
class StoreLock {
public:
  StoreLock(const std::string& service, std::error_code& error) {
    descriptor_ = ::open((storeFile(service) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) error = lastError();
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

private:
  int descriptor_ = -1;
};

// One line per entry: hex account, a blank, hex secret.
std::optional<Entries> readEntries(const std::string& service, std::error_code& error) {
  const int descriptor = ::open(storeFile(service).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) return Entries{};
    error = lastError();
    return std::nullopt;
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = lastError();
    if (count <= 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  if (error) return std::nullopt;

  Entries entries;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const auto blank = line.find(' ');
    const auto account = fromHex(line.substr(0, blank));
    const auto secret = blank == std::string::npos ? std::nullopt : fromHex(line.substr(blank + 1));
    if (!account || !secret) {
      error = std::make_error_code(std::errc::illegal_byte_sequence);
      return std::nullopt;
    }
    entries[*account] = *secret;
  }
  return entries;
}

bool writeEntries(const std::string& service, const Entries& entries, std::error_code& error) {
  std::ostringstream text;
  for (const auto& [account, secret] : entries) text << toHex(account) << ' ' << toHex(secret) << '\n';
  const std::string content = text.str();

  const std::string path = storeFile(service);
  const std::string temporary = path + ".new";
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    error = lastError();
    return false;
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  const bool complete = written == content.size() && ::fsync(descriptor) == 0;
  if (!complete) error = lastError();
  ::close(descriptor);
  if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (!error) error = lastError();
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool checkService(const std::string& service, std::error_code& error) {
  error.clear();
  if (isPlainName(service)) return true;
  error = std::make_error_code(std::errc::invalid_argument);
  return false;
}

template <typename Change>
bool changeEntries(const std::string& service, std::error_code& error, Change change) {
  if (!checkService(service, error) || !ensureDirectory(error)) return false;
  StoreLock lock(service, error);
  if (error) return false;
  auto entries = readEntries(service, error);
  if (!entries) return false;
  if (!change(*entries)) return true;
  return writeEntries(service, *entries, error);
}

}  // namespace

std::string storeDirectory() { return ApplicationEnvironment::libraryAppSupportPath() + "/tavrel-keychain"; }

std::optional<std::string> findGenericPassword(const std::string& service, const std::string& account,
                                               std::error_code& error) {
  if (!checkService(service, error)) return std::nullopt;
  const auto entries = readEntries(service, error);
  if (!entries) return std::nullopt;
  const auto entry = entries->find(account);
  if (entry == entries->end()) return std::nullopt;
  return entry->second;
}

bool setGenericPassword(const std::string& service, const std::string& account, const std::string& secret,
                        std::error_code& error) {
  return changeEntries(service, error, [&](Entries& entries) {
    entries[account] = secret;
    return true;
  });
}

bool addGenericPassword(const std::string& service, const std::string& account, const std::string& secret,
                        std::error_code& error) {
  bool added = false;
  const bool written = changeEntries(service, error, [&](Entries& entries) {
    added = entries.emplace(account, secret).second;
    return added;
  });
  if (written && !added) {
    error = std::make_error_code(std::errc::file_exists);
    return false;
  }
  return written;
}

bool deleteGenericPassword(const std::string& service, const std::string& account, std::error_code& error) {
  return changeEntries(service, error, [&](Entries& entries) { return entries.erase(account) > 0; });
}

std::string refreshTokenService() {
  const char* service = std::getenv("TAVREL_REFRESH_TOKEN_SERVICE");
  return service == nullptr ? "com.zarn.tavrel" : service;
}

}  // namespace tavrel::platform::keychain
