#pragma once
// File operations of the communication service. Each makes its path absolute against the
// working directory first and reports failure as false instead of throwing; the exceptions are
// `GetFileSize` and a folder that fails while `ListDirectory` reads it, which throw
// boost::filesystem::filesystem_error.
//
//   if (!zarn::Filesystem::CreateDirectory(folder, true)) { ... }   // never deletes what is in the way
//   std::string content;
//   if (!zarn::Filesystem::ReadFileContent(folder / "state.json", content)) { ... }
//   zarn::security::Hash<32> digest;
//   zarn::Filesystem::FileSha256(file, digest);
//
// Modification times are exchanged with the disk as unsigned 32-bit counts of seconds.

#include <cstdint>
#include <cstdio>
#include <ios>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class Filesystem {
public:
  // POSIX permission bits as the file's mode gives them (0644, 04755, ...).
  using Permissions = std::uint32_t;

  // Links followed.
  static bool DirectoryExists(const Path& path);
  static bool FileExists(const Path& path);
  // True when the path is a directory afterwards. Something else standing at the path (a file,
  // a link to a file, a pipe) makes it fail; it is never removed.
  static bool CreateDirectory(const Path& path, bool recursive);
  // Replaces `output` with the folder's entries in the system's order; recursively with folders
  // before their contents, links to folders not followed. Relative to the folder unless
  // `absolute`. False, and `output` unchanged, when the path is not a readable folder.
  static bool ListDirectory(const Path& path, std::vector<Path>& output, bool recursive, bool absolute);
  // A file, or a folder with everything in it; true also when nothing was there.
  static bool Delete(const Path& path);
  // Renames; an existing target file is replaced.
  static bool Move(const Path& source, const Path& target);
  // A regular file to a target that does not exist yet; a folder as source fails.
  static bool Copy(const Path& source, const Path& target);
  static bool ReadFileContent(const Path& path, std::string& output);
  // Opens a standard file stream on the absolute path, setting its fail state on failure.
  template <typename FileStream>
  static void OpenFilestream(FileStream& stream, const Path& path, std::ios_base::openmode mode);
  // Reads up to `capacity` bytes.
  static bool ReadFileBinaryContent(const Path& path, char* buffer, std::uint32_t capacity, std::uint32_t& count);
  static bool ReadFileBinaryContent(const Path& path, std::string& output);
  // Creates or truncates the file.
  static bool WriteFileBinaryContent(const Path& path, const char* data, std::uint32_t size);
  static bool FileSize(const Path& path, std::uint64_t& size);
  // The path is used as given; throws boost::filesystem::filesystem_error on failure.
  static std::uint64_t GetFileSize(const Path& path);
  static bool FileSha256(const Path& path, security::Hash<32>& digest);
  static bool FileMd5(const Path& path, security::Hash<16>& digest);
  // Whole seconds.
  static bool FileModificationTimestamp(const Path& path, Time& time);
  static bool SetFileModificationTimestamp(const Path& path, const Time& time);
  // `fopen` of the path's text as given; null on failure.
  static std::FILE* FopenFilestream(const Path& path, const char* mode);
  // Regular files only.
  static bool GetFilePermissions(const Path& path, Permissions& permissions);
  static bool SetFilePermissions(const Path& path, Permissions permissions);

private:
  static std::string AbsoluteText(const Path& path);
};

class NativePath {
public:
  // The platform's form of a UTF-8 path: on this platform the text itself.
  static std::string Utf8ToNativePath(const std::string& path) { return path; }
};

class Portability {
public:
  // Not empty, at most 32767 bytes, valid UTF-8.
  static bool IsFilenamePortable(const std::string& name);
};

template <typename FileStream>
void Filesystem::OpenFilestream(FileStream& stream, const Path& path, std::ios_base::openmode mode) {
  stream.open(AbsoluteText(path), mode);
  if (stream.is_open()) {
    stream.clear();
  } else {
    stream.setstate(std::ios_base::failbit);
  }
}

}  // namespace zarn
