#pragma once
// Names the running application to the outside: the user agent and the identity in log records
// are made from its name, version and extensions. Name and version can come from the
// configuration file in either form.
//
//   auto info = std::make_shared<zarn::ApplicationInfo>("TavrelCommunication", "2.0.89",
//       std::vector<zarn::ApplicationInfo::Extension>{{"libcurl", "7.88"}});
//   info->ReadFromJson(content, logger, true);
//   std::string agent = info->GetName() + "/" + info->GetVersion() + " " + zarn::String::Join(info->GetExtensions(), "
//   ");
//
// Not changed after start-up; read from any thread.

#include <string>
#include <vector>

namespace zarn {

class ConfigReader;
class IContextLogger;
class JsonObject;

class ApplicationInfo {
public:
  class Extension {
  public:
    Extension(std::string name, std::string version) : name_(std::move(name)), version_(std::move(version)) {}
    virtual ~Extension() = default;
    // "name/version", or the name alone without a version.
    virtual std::string ToString() const;

  private:
    std::string name_;
    std::string version_;
  };

  ApplicationInfo(std::string name, std::string version, std::vector<Extension> extensions)
      : name_(std::move(name)), version_(std::move(version)), extensions_(std::move(extensions)) {}

  const std::string& GetName() const { return name_; }
  const std::string& GetVersion() const { return version_; }
  const std::vector<Extension>& GetExtensions() const { return extensions_; }

  // "name" and "version" replace both fields only when both are present.
  bool ReadFromConfig(const ConfigReader& reader);
  // "name" and "version" each replace their field. A member of another type is logged as a
  // warning; `lenient` goes on past it and returns true.
  bool ReadFromJson(JsonObject json, const IContextLogger& logger, bool lenient);

private:
  std::string name_;
  std::string version_;
  std::vector<Extension> extensions_;
};

}  // namespace zarn
