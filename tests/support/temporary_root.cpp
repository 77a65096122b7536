#include "tests/support/temporary_root.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrel::test_support {
namespace {

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
  std::filesystem::create_directories(parent);
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("Could not create a temporary folder below " + parent.string());
  }
  return std::filesystem::path(pattern);
}

}  // namespace

TemporaryFolder::TemporaryFolder() : path_(makeUniqueFolder(temporaryRoot() / "scratch", "folder-")) {}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& temporaryRoot() {
  static const std::filesystem::path root = [] {
    const char* base = std::getenv("TMPDIR");
    return makeUniqueFolder(base && *base ? base : "/tmp", "tavrel-test-");
  }();
  return root;
}

void pointLocationsAtTemporaryRoot() {
  const auto& root = temporaryRoot();
  const auto shared = root / "shared";
  const auto data = root / "home" / ".local" / "share";
  const auto home = root / "home";
  for (const auto& folder : {shared, data, home}) std::filesystem::create_directories(folder);
  setenv("TAVREL_SHARED_DIR", shared.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("HOME", home.c_str(), 1);
}

void writeTextFile(const std::filesystem::path& file, const std::string& contents) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("Could not write " + file.string());
}

std::string readTextFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Could not read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint16_t freeTcpPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free TCP port");
  ::close(probe);
  return ntohs(address.sin_port);
}

}  // namespace tavrel::test_support
