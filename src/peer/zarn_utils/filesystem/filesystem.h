#pragma once
// Paths and file operations of the peer library: the communication service's, with three
// differences. A path made from text drops bytes that are not UTF-8 instead of refusing the
// text; copying a folder makes an empty folder with the source's permission bits and copying a
// link makes a link; and binary files are written to a temporary file beside the target and
// renamed over it, so a failed write never leaves a half-written file.
//
//   zarn_1_92_2::Path storage = zarn_1_92_2::Path(folder) / "user" / "data.bin";
//   if (!zarn_1_92_2::Filesystem::CreateDirectory(storage.GetParentPath(), true)) { ... }   // never deletes a file
//   if (!zarn_1_92_2::Filesystem::WriteFileBinaryContent(storage, bytes.data(), bytes.size())) { ... }
//
// Operations make their paths absolute against the working directory and report failure as
// false; `ListDirectory` (while walking) and `GetFileSize` throw the file-system library's error.

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"

namespace zarn_1_92_2 {

class Path : public zarn::Path {
public:
  Path() = default;
  Path(const zarn::Path& path) : zarn::Path(path) {}
  // Bytes that do not belong to a well-formed UTF-8 sequence are left out.
  Path(const std::string& text);
  Path(const char* text) : Path(std::string(text)) {}
  Path(const std::wstring& text) : zarn::Path(text) {}
  Path(const wchar_t* text) : zarn::Path(text) {}
  Path(const boost::filesystem::path& path) : zarn::Path(path) {}

  // Always succeeds, as the text constructor does.
  static bool Parse(const std::string& text, Path& path);
};

class Filesystem : public zarn::Filesystem {
public:
  // A regular file to a target that does not exist yet; a folder as an empty folder with the
  // source's permission bits; a symbolic link as a link. Anything else fails.
  static bool Copy(const Path& source, const Path& target);
  // Replaces the file whole: the bytes go to a temporary file in the same folder, which is
  // flushed to disk and renamed over the target (keeping an existing target's permission bits).
  static bool WriteFileBinaryContent(const Path& path, const char* data, std::uint32_t size);
};

}  // namespace zarn_1_92_2
