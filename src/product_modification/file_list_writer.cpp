#include "product_modification/file_list_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <Poco/Path.h>

#include "content_system/product_contents.h"
#include "service_library/logger.h"

namespace tavrel::product_modification {

using service_library::Logger;

void writeProductContentFilenamesToOFStream(std::ofstream& stream, const Poco::Path& supportRoot,
                                            const std::string& sectionName,
                                            const content_system_base::ProductContentFiles& files) {
  stream << '[' << sectionName << "]\n";
  stream << "files_counter=" << files.size() << '\n';
  std::size_t index = 0;
  for (const auto& file : files) {
    stream << 'F' << index++ << '=';
    if (dynamic_cast<const content_system_base::SupportFile*>(file.get())) {
      const auto full = std::filesystem::path(supportRoot.toString()) / sectionName / file->installPathFileName();
      stream << Poco::Path(full.string()).toString();
    } else {
      stream << file->installPathFileName();
    }
    stream << '\n';
  }
  stream << "dirs_counter=0\n";
}

bool FileListWriter::write(const Poco::Path& gameFolder, const Poco::Path& supportRoot,
                           const content_system::ProductContents& contents) const {
  const auto file = std::filesystem::path(gameFolder.toString()) / fileListFileName;
  const auto temporary = std::filesystem::path(file.string() + ".tmp");
  Logger::Info("Writing {} for gameId {}", file.string(), contents.productId());
  bool written = false;
  try {
    {
      std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
      writeProductContentFilenamesToOFStream(stream, supportRoot, contents.productId().str(), contents.baseFiles());
      for (const auto& [dlcId, files] : contents.dlcs()) {
        writeProductContentFilenamesToOFStream(stream, supportRoot, dlcId.str(), files);
      }
      for (const auto& dependency : contents.dependencies()) {
        writeProductContentFilenamesToOFStream(stream, supportRoot, dependency.name(), dependency);
      }
      stream.flush();
      stream.close();
      written = !stream.fail();
    }
    if (written) written = std::rename(temporary.c_str(), file.c_str()) == 0;
  } catch (const std::exception& error) {
    Logger::Warning("Writing {} failed: {}", file.string(), error.what());
    written = false;
  }
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  Logger::Info("Wrote {} for gameId {}; stream status {}", file.string(), contents.productId(),
               written ? "okay" : "FAILED");
  return written;
}

}  // namespace tavrel::product_modification
