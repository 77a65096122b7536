#pragma once
// A file-system path of the communication service: UTF-8 text with "/" separators, kept
// exactly as built (never normalised on construction), with Boost.Filesystem's version 3 rules
// for its parts.
//
//   zarn::Path folder("saves");
//   zarn::Path file = folder / "slot1.dat";                                          // "saves/slot1.dat"
//   zarn::Path absolute = file.ToAbsolutePath(zarn::Path::CURRENT_DIRECTORY_TAG);   // under the working folder
//   if (!zarn::Path::Parse(configured, file)) { ... }                               // text that is not UTF-8
//
// Constructors throw std::range_error for text that is not valid UTF-8; `Parse` reports it.

#include <string>
#include <vector>

#include "communication_service/zarn_utils/parsable.h"
#include "communication_service/zarn_utils/printable.h"

namespace boost::filesystem {
class path;
}

namespace zarn {

class Path : public IPrintable, public Parsable<Path> {
public:
  // Stands for the current working directory as the base of `ToAbsolutePath`.
  static const Path CURRENT_DIRECTORY_TAG;

  Path() = default;
  Path(const std::string& text);
  Path(const char* text);
  Path(const std::wstring& text);
  Path(const wchar_t* text);
  Path(const boost::filesystem::path& path);

  // False, and `path` unchanged, for text that is not valid UTF-8.
  static bool Parse(const std::string& text, Path& path);
  // Throws boost::filesystem::filesystem_error when the working directory cannot be read.
  static Path CurrentDirectory();

  std::string ToString() const override { return text_; }
  operator boost::filesystem::path() const;

  bool Empty() const { return text_.empty(); }
  bool HasFilename() const { return !text_.empty(); }
  // The last element; "." for a text that ends in "/".
  Path GetFilename() const;
  bool HasParentPath() const;
  Path GetParentPath() const;
  bool IsAbsolute() const;
  bool IsRelative() const { return !IsAbsolute(); }
  // "/" first for an absolute path, then each name; a trailing "/" gives a last ".".
  std::vector<Path> Split() const;

  // A relative path is put under `base` (itself made absolute), then "." and ".." are resolved
  // lexically, without looking at the disk.
  Path ToAbsolutePath(const Path& base) const;
  // The same on this platform.
  Path ToAbsolutePathWithLongPrefix(const Path& base) const { return ToAbsolutePath(base); }
  // Links, "." and ".." resolved against the disk; the path must exist. Throws
  // boost::filesystem::filesystem_error otherwise.
  Path ToCanonicalPath() const;
  // A regular file, links followed.
  bool IsRegularFile() const;

  // Joins with one "/" unless either side already provides it; an empty right side changes nothing.
  Path& operator/=(const Path& other);
  Path& operator/=(const std::string& other);
  friend Path operator/(Path left, const Path& right) { return left /= right; }
  bool operator==(const Path& other) const { return text_ == other.text_; }

private:
  std::string text_;
};

}  // namespace zarn
