#include "platform/xpc/authorization.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/xpc/xpc.h"

namespace tavrel::platform::xpc::authorization {

namespace fs = std::filesystem;

namespace {

std::mutex databaseMutex;

fs::path issuedPath() { return fs::path(systemRoot()) / "authorizations"; }
fs::path rightsPath() { return fs::path(systemRoot()) / "rights"; }

std::string hexOf(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 0x0F]);
  }
  return hex;
}

bool appendLine(const fs::path& file, const std::string& line) {
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::app);
  stream << line << '\n';
  stream.close();
  ::chmod(file.c_str(), 0600);
  return static_cast<bool>(stream);
}

// The rule of a defined right; the last definition counts.
std::optional<std::string> ruleOf(const std::string& rightName) {
  std::ifstream stream(rightsPath());
  std::optional<std::string> rule;
  for (std::string line; std::getline(stream, line);) {
    const auto first = line.find('\t');
    const auto second = line.find('\t', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    if (line.compare(0, first, rightName) == 0 && first == rightName.size())
      rule = line.substr(first + 1, second - first - 1);
  }
  return rule;
}

bool issued(const std::string& hex) {
  std::ifstream stream(issuedPath());
  for (std::string line; std::getline(stream, line);) {
    if (line == hex) return true;
  }
  return false;
}

}  // namespace

std::string text(const ExternalForm& authorization) {
  return hexOf(std::string(authorization.begin(), authorization.end()));
}

std::optional<ExternalForm> create() {
  std::random_device device("/dev/urandom");
  ExternalForm form{};
  for (auto& byte : form) byte = static_cast<unsigned char>(device());
  std::lock_guard lock(databaseMutex);
  if (!appendLine(issuedPath(), text(form))) return std::nullopt;
  return form;
}

int rightGet(const std::string& rightName) {
  std::lock_guard lock(databaseMutex);
  return ruleOf(rightName) ? errAuthorizationSuccess : errAuthorizationDenied;
}

int rightSet(const ExternalForm& authorization, const std::string& rightName, const std::string& rule,
             const std::string& prompt) {
  std::lock_guard lock(databaseMutex);
  if (!issued(text(authorization))) return errAuthorizationInvalidRef;
  if (rightName.find_first_of("\t\n") != std::string::npos || rule.find_first_of("\t\n") != std::string::npos)
    return paramErr;
  std::string flatPrompt = prompt;
  for (char& character : flatPrompt) {
    if (character == '\n' || character == '\t') character = ' ';
  }
  return appendLine(rightsPath(), rightName + '\t' + rule + '\t' + flatPrompt) ? errAuthorizationSuccess
                                                                               : errAuthorizationDenied;
}

int check(const std::string& externalForm, const std::string& rightName) {
  if (externalForm.size() != ExternalForm().size()) return paramErr;
  std::lock_guard lock(databaseMutex);
  if (!issued(hexOf(externalForm))) return errAuthorizationInvalidRef;
  return ruleOf(rightName) == std::optional<std::string>("allow") ? errAuthorizationSuccess : errAuthorizationDenied;
}

}  // namespace tavrel::platform::xpc::authorization
