#pragma once
// One save folder of a game: the storage name that keys its rows in "storage.db" and the
// folder on disk.
//
//   StorageMetadata saves{"__default", zarn::Path("/home/me/Saves")};
//   saves.ToString();   // "(name='__default', location='/home/me/Saves')"

#include <string>

#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/printable.h"

namespace tavrel::communication_service {

class StorageMetadata : public zarn::IPrintable {
public:
  StorageMetadata() = default;
  StorageMetadata(std::string name, zarn::Path location) : name(std::move(name)), location(std::move(location)) {}

  std::string ToString() const override;

  std::string name;
  zarn::Path location;
};

}  // namespace tavrel::communication_service
