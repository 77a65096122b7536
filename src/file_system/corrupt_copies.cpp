#include "file_system/corrupt_copies.h"

#include "file_system/directory_listing.h"
#include "file_system/file_operations.h"
#include "service_library/logger.h"

#include <string>
#include <vector>

namespace tavrel::file_system {
namespace {

using service_library::Logger;

class CorruptCopySet {
public:
  CorruptCopySet(const Path& file, const Path& newestCopy, std::initializer_list<std::string_view> companionSuffixes)
      : file_(file.string()), newestCopy_(newestCopy.string()), suffixes_{""} {
    suffixes_.insert(suffixes_.end(), companionSuffixes.begin(), companionSuffixes.end());
  }

  // Number 0 is the newest copy; -1 is the file itself.
  std::string name(int number) const {
    if (number < 0) return file_;
    return newestCopy_ + (number == 0 ? std::string() : "." + std::to_string(number));
  }

  bool exists(int number) const {
    for (const auto suffix : suffixes_) {
      if (pathExists(name(number) + std::string(suffix))) return true;
    }
    return false;
  }

  void move(int from, int to) const {
    for (const auto suffix : suffixes_) {
      const Path source(name(from) + std::string(suffix));
      if (pathExists(source.string())) moveFileOrDirectory(source, Path(name(to) + std::string(suffix)));
    }
  }

  void remove(int number) const {
    for (const auto suffix : suffixes_) deleteFile(Path(name(number) + std::string(suffix)));
  }

private:
  std::string file_;
  std::string newestCopy_;
  std::vector<std::string_view> suffixes_;
};

}  // namespace

Path keepCorruptCopy(const Path& file, std::initializer_list<std::string_view> companionSuffixes) {
  return keepCorruptCopy(file, Path(file.string() + ".corrupt"), companionSuffixes);
}

Path keepCorruptCopy(const Path& file, const Path& newestCopy,
                     std::initializer_list<std::string_view> companionSuffixes) {
  const CorruptCopySet copies(file, newestCopy, companionSuffixes);
  if (!copies.exists(-1)) return Path(copies.name(0));
  int free = 0;
  while (free < keptCorruptCopies && copies.exists(free)) ++free;
  if (free == keptCorruptCopies) {
    free = keptCorruptCopies - 1;
    Logger::Warning("Deleting '{}', the oldest of {} kept copies of damaged files.", copies.name(free),
                    keptCorruptCopies);
    copies.remove(free);
  }
  for (int number = free; number > 0; --number) copies.move(number - 1, number);
  copies.move(-1, 0);
  return Path(copies.name(0));
}

}  // namespace tavrel::file_system
