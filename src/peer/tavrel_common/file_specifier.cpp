#include "peer/tavrel_common/file_specifier.h"

#include <algorithm>
#include <tuple>

namespace tavrel::common_1_92_2 {

FileSpecifier::FileSpecifier(const std::string& storageName, const std::string& filePath)
    : storageName_(storageName), filePath_(filePath) {
  std::replace(filePath_.begin(), filePath_.end(), '\\', '/');
}

bool FileSpecifier::operator<(const FileSpecifier& other) const {
  return std::tie(storageName_, filePath_) < std::tie(other.storageName_, other.filePath_);
}

bool FileSpecifier::Parse(const std::string& text, FileSpecifier& file) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  file = FileSpecifier(text.substr(0, slash), text.substr(slash + 1));
  return true;
}

}  // namespace tavrel::common_1_92_2
