#pragma once
// JSON configuration files: an object with optional "bases" (file names, relative to the
// file's folder) and "content" (the settings). Reading gives the file's object whose "content"
// holds the bases' contents merged under the file's own, member by member: the file's own
// content wins over every base, an earlier base over a later one, and a member set to null
// removes an inherited one.
//
//   {"bases": ["defaults.json"], "content": {"logging_appenders": {...}}}
//
//   zarn::JsonConfigReader reader(loggerRoot);
//   zarn::JsonObject config;
//   zarn::JsonObject content;
//   if (!reader.Read("service.json", config) || !config.Get("content", content, true)) { ... }
//
// Every failure is a warning and false; the output must then not be used. A file that names
// itself as a base, directly or through other bases, is refused.

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class ILoggerRoot;
class JsonObject;

class JsonConfigReader {
public:
  explicit JsonConfigReader(std::shared_ptr<ILoggerRoot> loggerRoot);

  bool Read(const std::string& fileName, JsonObject& output) const;

private:
  bool Read(const std::string& fileName, JsonObject& output, std::vector<std::string>& readers) const;

  ContextLogger logger_;
};

}  // namespace zarn
