#include "communication_service/zarn_utils/filesystem/filesystem.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <fstream>
#include <iterator>

#include "communication_service/zarn_utils/encoding/utf8.h"

namespace zarn {

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t kDigestBlockSize = 256;
constexpr std::size_t kLongestPortableName = 32767;

template <typename Digest, typename Hash>
bool DigestOfFile(const std::string& path, Hash& hash) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  Digest digest;
  char block[kDigestBlockSize];
  while (file.read(block, sizeof block) || file.gcount() > 0) {
    if (!digest.Update(block, static_cast<std::size_t>(file.gcount()))) return false;
  }
  return digest.Finish(hash);
}

}  // namespace

std::string Filesystem::AbsoluteText(const Path& path) {
  return path.ToAbsolutePathWithLongPrefix(Path::CURRENT_DIRECTORY_TAG).ToString();
}

bool Filesystem::DirectoryExists(const Path& path) {
  boost::system::error_code error;
  return fs::is_directory(AbsoluteText(path), error) && !error;
}

bool Filesystem::FileExists(const Path& path) {
  boost::system::error_code error;
  return fs::is_regular_file(AbsoluteText(path), error) && !error;
}

bool Filesystem::CreateDirectory(const Path& path, bool recursive) {
  const fs::path absolute = AbsoluteText(path);
  boost::system::error_code error;
  if (fs::is_directory(absolute, error)) return true;
  // A file in the way holds somebody's data: report it rather than delete it.
  if (fs::exists(fs::symlink_status(absolute, error))) return false;
  const bool created = recursive ? fs::create_directories(absolute, error) : fs::create_directory(absolute, error);
  return created && !error;
}

bool Filesystem::ListDirectory(const Path& path, std::vector<Path>& output, bool recursive, bool absolute) {
  const fs::path folder = AbsoluteText(path);
  boost::system::error_code error;
  if (!fs::is_directory(folder, error) || error) return false;
  std::vector<Path> entries;
  const auto add = [&](const fs::path& entry) {
    entries.emplace_back(absolute ? entry : entry.lexically_relative(folder));
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) add(entry.path());
  } else {
    for (const auto& entry : fs::directory_iterator(folder)) add(entry.path());
  }
  output = std::move(entries);
  return true;
}

bool Filesystem::Delete(const Path& path) {
  boost::system::error_code error;
  fs::remove_all(AbsoluteText(path), error);
  return !error;
}

bool Filesystem::Move(const Path& source, const Path& target) {
  boost::system::error_code error;
  fs::rename(AbsoluteText(source), AbsoluteText(target), error);
  return !error;
}

bool Filesystem::Copy(const Path& source, const Path& target) {
  boost::system::error_code error;
  fs::copy_file(AbsoluteText(source), AbsoluteText(target), fs::copy_options::none, error);
  return !error;
}

bool Filesystem::ReadFileContent(const Path& path, std::string& output) {
  std::ifstream file(AbsoluteText(path));
  if (!file.is_open()) return false;
  output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool Filesystem::ReadFileBinaryContent(const Path& path, char* buffer, std::uint32_t capacity, std::uint32_t& count) {
  std::ifstream file(AbsoluteText(path), std::ios::binary);
  if (!file.is_open()) return false;
  file.read(buffer, capacity);
  count = static_cast<std::uint32_t>(file.gcount());
  return true;
}

bool Filesystem::ReadFileBinaryContent(const Path& path, std::string& output) {
  std::ifstream file(AbsoluteText(path), std::ios::binary | std::ios::ate);
  if (!file.is_open()) return false;
  const std::streamoff length = file.tellg();
  file.seekg(0);
  std::string content(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(file.gcount()));
  output = std::move(content);
  return true;
}

bool Filesystem::WriteFileBinaryContent(const Path& path, const char* data, std::uint32_t size) {
  std::ofstream file(AbsoluteText(path), std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return false;
  file.write(data, size);
  file.flush();
  return file.good();
}

bool Filesystem::FileSize(const Path& path, std::uint64_t& size) {
  boost::system::error_code error;
  const auto bytes = fs::file_size(AbsoluteText(path), error);
  if (error) return false;
  size = bytes;
  return true;
}

std::uint64_t Filesystem::GetFileSize(const Path& path) { return fs::file_size(fs::path(path.ToString())); }

bool Filesystem::FileSha256(const Path& path, security::Hash<32>& digest) {
  return DigestOfFile<security::openssl::Sha256>(AbsoluteText(path), digest);
}

bool Filesystem::FileMd5(const Path& path, security::Hash<16>& digest) {
  return DigestOfFile<security::openssl::Md5>(AbsoluteText(path), digest);
}

bool Filesystem::FileModificationTimestamp(const Path& path, Time& time) {
  boost::system::error_code error;
  const std::time_t seconds = fs::last_write_time(AbsoluteText(path), error);
  if (error) return false;
  time = Time(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seconds)) * 1'000'000);
  return true;
}

bool Filesystem::SetFileModificationTimestamp(const Path& path, const Time& time) {
  boost::system::error_code error;
  const auto seconds = static_cast<std::uint32_t>(time.GetMicroseconds() / 1'000'000);
  fs::last_write_time(AbsoluteText(path), static_cast<std::time_t>(seconds), error);
  return !error;
}

std::FILE* Filesystem::FopenFilestream(const Path& path, const char* mode) {
  return std::fopen(path.ToString().c_str(), mode);
}

bool Filesystem::GetFilePermissions(const Path& path, Permissions& permissions) {
  boost::system::error_code error;
  const fs::file_status status = fs::status(AbsoluteText(path), error);
  if (error || !fs::is_regular_file(status)) return false;
  permissions = static_cast<Permissions>(status.permissions() & fs::perms_mask);
  return true;
}

bool Filesystem::SetFilePermissions(const Path& path, Permissions permissions) {
  boost::system::error_code error;
  fs::permissions(AbsoluteText(path), static_cast<fs::perms>(permissions) & fs::perms_mask, error);
  return !error;
}

bool Portability::IsFilenamePortable(const std::string& name) {
  return !name.empty() && name.size() <= kLongestPortableName && Utf8::IsValid(name);
}

}  // namespace zarn
