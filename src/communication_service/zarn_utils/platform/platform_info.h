#pragma once
// The name of the platform the service reports itself as, one instance for the whole run.
//
//   const std::string& platform = zarn::PlatformInfo::GetInstance().GetName();   // "MacOSX_64bit"

#include <string>

namespace zarn {

class PlatformInfo {
public:
  explicit PlatformInfo(std::string name) : name_(std::move(name)) {}
  virtual ~PlatformInfo() = default;
  virtual std::string ToString() const { return name_; }
  virtual const std::string& GetName() const { return name_; }

  static const PlatformInfo& GetInstance() { return instance; }
  static const PlatformInfo instance;

private:
  std::string name_;
};

}  // namespace zarn
