#include "communication_service/zarn_utils/filesystem/path.h"

#include <utf8.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <stdexcept>

#include "communication_service/zarn_utils/encoding/utf8.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

std::string ValidatedUtf8(std::string text) {
  if (!Utf8::IsValid(text)) throw std::range_error("Path is not valid UTF-8");
  return text;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string utf8;
  try {
    utf8::utf32to8(text.begin(), text.end(), std::back_inserter(utf8));
  } catch (const utf8::exception&) {
    throw std::range_error("Path is not a valid Unicode text");
  }
  return utf8;
}

}  // namespace

const Path Path::CURRENT_DIRECTORY_TAG;

Path::Path(const std::string& text) : text_(ValidatedUtf8(text)) {}

Path::Path(const char* text) : text_(ValidatedUtf8(text)) {}

Path::Path(const std::wstring& text) : text_(WideToUtf8(text)) {}

Path::Path(const wchar_t* text) : text_(WideToUtf8(text)) {}

Path::Path(const boost::filesystem::path& path) : text_(ValidatedUtf8(path.string())) {}

bool Path::Parse(const std::string& text, Path& path) {
  if (!Utf8::IsValid(text)) return false;
  path.text_ = text;
  return true;
}

bool String::Parse(const std::string& text, Path& output) { return Path::Parse(text, output); }

Path Path::CurrentDirectory() { return Path(boost::filesystem::current_path()); }

Path::operator boost::filesystem::path() const { return boost::filesystem::path(text_); }

Path Path::GetFilename() const { return Path(boost::filesystem::path(text_).filename()); }

bool Path::HasParentPath() const { return boost::filesystem::path(text_).has_parent_path(); }

Path Path::GetParentPath() const { return Path(boost::filesystem::path(text_).parent_path()); }

bool Path::IsAbsolute() const { return boost::filesystem::path(text_).has_root_directory(); }

std::vector<Path> Path::Split() const {
  std::vector<Path> elements;
  for (const auto& element : boost::filesystem::path(text_)) elements.emplace_back(element);
  return elements;
}

Path Path::ToAbsolutePath(const Path& base) const {
  boost::filesystem::path absolute(text_);
  if (!IsAbsolute()) {
    const boost::filesystem::path root =
        base.Empty() ? boost::filesystem::current_path() : boost::filesystem::absolute(base.text_);
    absolute = root / absolute;
  }
  absolute = absolute.lexically_normal();
  if (absolute.string().size() > 1 && absolute.filename() == ".") absolute.remove_filename();
  std::string text = absolute.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return Path(text);
}

Path Path::ToCanonicalPath() const { return Path(boost::filesystem::canonical(text_)); }

bool Path::IsRegularFile() const {
  boost::system::error_code error;
  const bool regular = boost::filesystem::is_regular_file(ToAbsolutePath(CURRENT_DIRECTORY_TAG).text_, error);
  return regular && !error;
}

Path& Path::operator/=(const Path& other) { return *this /= other.text_; }

Path& Path::operator/=(const std::string& other) {
  if (other.empty()) return *this;
  if (!text_.empty() && text_.back() != '/' && other.front() != '/') text_ += '/';
  text_ += other;
  return *this;
}

}  // namespace zarn
