#include "communication_service/zarn_utils/configuration/json_config_reader.h"

#include <algorithm>
#include <optional>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/json/json_object.h"

namespace zarn {

JsonConfigReader::JsonConfigReader(std::shared_ptr<ILoggerRoot> loggerRoot)
    : logger_("JsonConfigReader", std::move(loggerRoot)) {}

bool JsonConfigReader::Read(const std::string& fileName, JsonObject& output) const {
  std::vector<std::string> readers;
  return Read(fileName, output, readers);
}

bool JsonConfigReader::Read(const std::string& fileName, JsonObject& output, std::vector<std::string>& readers) const {
  Path path;
  if (!Path::Parse(fileName, path)) {
    logger_.Warning("Failed to open file: %s", fileName.c_str());
    return false;
  }
  path = path.ToAbsolutePath(Path::CURRENT_DIRECTORY_TAG);
  std::string text;
  if (!Filesystem::ReadFileContent(path, text)) {
    logger_.Warning("Failed to open file: %s", path.ToString().c_str());
    return false;
  }
  const std::string identity = internals::ConfigFileIdentity(path.ToString());
  if (std::find(readers.begin(), readers.end(), identity) != readers.end()) {
    logger_.Warning("Config names itself as a base: %s", path.ToString().c_str());
    return false;
  }
  if (!JsonObject::Parse(text, output)) {
    logger_.Warning("%s", output.GetErrorMessage().c_str());
    return false;
  }
  std::optional<JsonArray> bases;
  if (!output.Get("bases", bases, false)) {
    logger_.Warning("Failed to parse bases as array: %s", path.ToString().c_str());
    return false;
  }

  readers.push_back(identity);
  JsonObject merged;
  const Path folder = path.GetParentPath();
  for (std::uint32_t index = bases ? bases->GetLength() : 0; index-- > 0;) {
    Path basePath;
    if (!bases->Get(index, basePath, &Path::Parse)) {
      logger_.Warning("%s", bases->GetErrorMessage().c_str());
      return false;
    }
    if (basePath.IsRelative()) basePath = folder / basePath;
    JsonObject base;
    if (!Read(basePath.ToString(), base, readers)) {
      logger_.Warning("Failed to parse base config: %s", basePath.ToString().c_str());
      return false;
    }
    std::optional<JsonObject> baseContent;
    if (!base.Get("content", baseContent, false)) {
      logger_.Warning("Failed to parse base config's content as object: %s", basePath.ToString().c_str());
      return false;
    }
    if (baseContent) merged.Patch(*baseContent);
  }
  readers.pop_back();

  std::optional<JsonObject> content;
  if (!output.Get("content", content, false)) {
    logger_.Warning("Failed to parse root config's content as object: %s", path.ToString().c_str());
    return false;
  }
  if (!content) content = output.InsertObject("content");
  merged.Patch(*content);
  content->Patch(merged);
  return true;
}

}  // namespace zarn
