#pragma once
// The quarantine release of an installed game: after an install or update the download mark is
// taken off the game folder and each extra file, so that the system does not treat the game as
// a download of unknown origin. Only the item named is released, never what a folder contains,
// and links are never followed.
//
//   releaseQuarantineAtPath(gameFolder);   // logs the outcome, never throws
//
//   fundamentals::Optional<QuarantineError> error;
//   if (!QuarantineManager().releaseItemFromQuarantineAtPath(path, &error) && error) ...

#include <functional>
#include <string>

#include "fundamentals/optional.h"

namespace tavrel::product_modification {

// What the release reports of a failure: a domain ("NSCocoaErrorDomain" for a missing item,
// "NSPOSIXErrorDomain" with `errno` for a failed removal), a code and a description.
struct QuarantineError {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
};

class QuarantineManager {
public:
  using Retrieval = std::function<bool(const std::string& path)>;
  using Removal = std::function<bool(const std::string& path, fundamentals::Optional<QuarantineError>& error)>;
  using AccessErrorTest = std::function<bool(const QuarantineError& error)>;

  // The size of the attribute's value, or -1.
  long getXAttr(const char* name, const std::string& path, int options) const;
  // 0 on success, -1 on failure.
  int removeXAttr(const char* name, const std::string& path, int options) const;
  // An empty path gives false.
  bool itemExistsAtPath(const std::string& path) const;

  // True when the attribute was removed. A missing item sets `error` (code 4); an item without
  // the attribute gives false and no error; a failed removal hands on the removal's error.
  bool releaseItemFromQuarantineAtPath(const std::string& path, const Retrieval& retrieval, const Removal& removal,
                                       const AccessErrorTest& isAccessError,
                                       fundamentals::Optional<QuarantineError>* error) const;
  // The same with the quarantine attribute, links not followed, and code 13 as the access error.
  bool releaseItemFromQuarantineAtPath(const std::string& path, fundamentals::Optional<QuarantineError>* error) const;
};

void releaseQuarantineAtPath(const std::string& path);

}  // namespace tavrel::product_modification
