#include "process_launching/document_launcher.h"

#include <array>
#include <string_view>

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/URI.h>

#include "fundamentals/string_algorithms.h"
#include "platform/workspace/workspace.h"
#include "service_library/logger.h"

namespace tavrel::process_launching {

using service_library::Logger;

namespace {

std::string extensionOf(const std::string& command) {
  try {
    return Poco::Path(command).getExtension();
  } catch (const Poco::Exception&) {
    return {};
  }
}

// A file URL keeps the opener from reading the path as an option or a web address.
std::string fileUrl(const std::string& path) {
  Poco::URI uri;
  uri.setScheme("file");
  uri.setPath(Poco::Path(path).absolute().toString(Poco::Path::PATH_UNIX));
  return uri.toString();
}

}  // namespace

ProcessType resolveProcessType(const StartInfo& startInfo) {
  using fundamentals::string_algorithms::matchCaseInsensitive;
  static constexpr std::array<std::string_view, 8> documents{"pdf", "html", "htm", "png", "jpeg", "jpg", "rtf", "txt"};
  const auto extension = extensionOf(startInfo.command);
  if (matchCaseInsensitive(extension, "sh")) return ProcessType::Shell;
  for (const auto document : documents) {
    if (matchCaseInsensitive(extension, document)) return ProcessType::Document;
  }
  return ProcessType::Normal;
}

std::int32_t DocumentLauncher::open(const std::string& documentPath, const ProcessArgument&, const std::string&) const {
  bool opened = false;
  try {
    opened = platform::workspace::openUrl(fileUrl(documentPath));
  } catch (const Poco::Exception&) {
    opened = false;
  }
  if (!opened) Logger::Error("Unable to open document {}.", documentPath);
  return 0;
}

}  // namespace tavrel::process_launching
