#pragma once
// The file list "zarngame-tavrelFileList.ini" of a game folder: one INI section per product
// (the base, each DLC in id order, each store-supplied dependency by name) naming every file
// the client put there, for programs that later need to know. Support files are listed by
// their full path below the support root.
//
//   if (!FileListWriter().write(gameFolder, supportRoot, contents)) ...   // the old list is kept
//
// The list is written to a temporary file beside it and renamed over the old one, so a failed
// write never leaves a partial list.

#include <iosfwd>
#include <string>

#include "content_system_base/content_files.h"

namespace Poco {
class Path;
}

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::product_modification {

inline constexpr const char* fileListFileName = "zarngame-tavrelFileList.ini";

class FileListWriter {
public:
  // True when the whole list is in place; false (logged "FAILED") otherwise. Never throws.
  bool write(const Poco::Path& gameFolder, const Poco::Path& supportRoot,
             const content_system::ProductContents& contents) const;
};

// One section: "[name]", "files_counter=N", "F<i>=<value>" per entry, "dirs_counter=0".
void writeProductContentFilenamesToOFStream(std::ofstream& stream, const Poco::Path& supportRoot,
                                            const std::string& sectionName,
                                            const content_system_base::ProductContentFiles& files);

}  // namespace tavrel::product_modification
