#pragma once
// Telling programs from scripts and documents, and opening a document with the user's
// default application.
//
//   if (resolveProcessType(startInfo) == ProcessType::Document)
//     DocumentLauncher().open(startInfo.command, {}, {});

#include <cstdint>
#include <string>

#include "process_launching/start_info.h"

namespace tavrel::process_launching {

// By the command's extension, ignoring case: "sh" is `Shell`; "pdf", "html", "htm", "png",
// "jpeg", "jpg", "rtf" and "txt" are `Document`; anything else is `Normal`.
ProcessType resolveProcessType(const StartInfo& startInfo);

class DocumentLauncher {
public:
  // Opens the document; a failure is only logged. The argument and the text are not used on
  // this platform. Always 0.
  std::int32_t open(const std::string& documentPath, const ProcessArgument& argument, const std::string& text) const;
};

}  // namespace tavrel::process_launching
