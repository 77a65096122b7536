#pragma once
// A file shared through the store's file-sharing service: a storage name and a path inside that
// storage, always with "/" separators. Its text form is "storage/path".
//
//   tavrel::common_1_92_2::FileSpecifier file;
//   if (tavrel::common_1_92_2::FileSpecifier::Parse("saves/slot1/game.sav", file)) {
//     file.GetStorageName();   // "saves"
//     file.GetFilePath();      // "slot1/game.sav"
//   }

#include <string>

#include "peer/zarn_utils/printable.h"

namespace tavrel::common_1_92_2 {

class FileSpecifier : public zarn_1_92_2::IPrintable {
public:
  FileSpecifier() = default;
  // Backslashes in the path become "/"; the storage name is kept as given.
  FileSpecifier(const std::string& storageName, const std::string& filePath);

  const std::string& GetStorageName() const { return storageName_; }
  const std::string& GetFilePath() const { return filePath_; }
  // No storage name; the path is not looked at.
  bool IsEmpty() const { return storageName_.empty(); }
  std::string ToString() const override { return storageName_ + "/" + filePath_; }

  bool operator==(const FileSpecifier& other) const {
    return storageName_ == other.storageName_ && filePath_ == other.filePath_;
  }
  bool operator<(const FileSpecifier& other) const;

  // Split at the first "/"; false, and `file` unchanged, when either part would be empty.
  static bool Parse(const std::string& text, FileSpecifier& file);

private:
  std::string storageName_;
  std::string filePath_;
};

}  // namespace tavrel::common_1_92_2
