#include "peer/zarn_utils/filesystem/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cerrno>

#include <utf8.h>

#include "peer/zarn_utils/encoding/encoding.h"
#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/string.h"

namespace zarn_1_92_2 {

namespace fs = boost::filesystem;

namespace {

std::string WithoutInvalidUtf8(std::string text) {
  for (auto invalid = utf8::find_invalid(text.begin(), text.end()); invalid != text.end();
       invalid = utf8::find_invalid(invalid, text.end())) {
    invalid = text.erase(invalid);
  }
  return text;
}

std::string Absolute(const Path& path) {
  return path.ToAbsolutePathWithLongPrefix(Path::CURRENT_DIRECTORY_TAG).ToString();
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Path::Path(const std::string& text) : zarn::Path(WithoutInvalidUtf8(text)) {}

bool Path::Parse(const std::string& text, Path& path) {
  path = Path(text);
  return true;
}

bool String::Parse(const std::string& text, Path& output) { return Path::Parse(text, output); }

bool Filesystem::Copy(const Path& source, const Path& target) {
  const fs::path from = Absolute(source);
  const fs::path to = Absolute(target);
  boost::system::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return false;
  if (fs::is_symlink(status)) {
    fs::copy_symlink(from, to, error);
  } else if (fs::is_directory(status)) {
    if (!fs::create_directory(to, error) || error) return false;
    fs::permissions(to, status.permissions() & fs::perms_mask, error);
  } else if (fs::is_regular_file(status)) {
    fs::copy_file(from, to, fs::copy_options::none, error);
  } else {
    return false;
  }
  return !error;
}

bool Filesystem::WriteFileBinaryContent(const Path& path, const char* data, std::uint32_t size) {
  const std::string target = Absolute(path);
  const std::string temporary = target + ".temporary-" + ZarnHex::Hex(Random().Binary(6).data(), 6);
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  struct stat existing {};
  const bool keepMode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  bool written = WriteAll(descriptor, data, size) &&
                 (!keepMode || ::fchmod(descriptor, existing.st_mode & 07777) == 0) && ::fsync(descriptor) == 0;
  written = ::close(descriptor) == 0 && written;
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace zarn_1_92_2
