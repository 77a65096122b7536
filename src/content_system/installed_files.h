#pragma once
// Where the files of a product lie once installed, which installed files a new build no longer
// needs, and the installed-file records read back from the product database.
//
//   auto target = pathForInstalledFile(gameFolder, supportRoot, extras, productId, *file, false);
//   for (const auto& path : unneededFiles(gameFolder, supportRoot, extras, installed, downloaded, target)) ...
//   auto uninstallers = deserializeInstalledFiles(productId, abort,
//                                                 InstalledFilesDeserializationFlags::ExecutableSupportFilesOnly);
//
// Paths stay inside their folder: a relative path that is empty, absolute or climbs out with
// ".." throws `TracedError`.

#include <cstdint>
#include <set>
#include <string>

#include "content_system/product_contents.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::content_system {

// With `global` set: the extra folder joined with the file's path; a support file or directory:
// the support folder, the product id, the path; an extra file: the extra folder, the path; any
// other entry: the game folder, the path.
std::string pathForInstalledFile(const std::string& gameFolder, const std::string& supportFolder,
                                 const std::string& extraFolder, const fundamentals::ProductId& productId,
                                 const content_system_base::ProductContentFile& file, bool global);

// Full paths (text order) of the installed base, DLC and dependency entries that lie where no
// entry of the target contents lies. The downloaded contents are part of the target; a path
// they name is never unneeded.
std::set<std::string> unneededFiles(const std::string& gameFolder, const std::string& supportFolder,
                                    const std::string& extraFolder, const ProductContents& installed,
                                    const ProductContents& downloaded, const ProductContents& target);

enum class InstalledFilesDeserializationFlags : std::uint32_t { ExecutableSupportFilesOnly = 4 };

// The product's installed executable support files and those of its DLCs (products whose parent
// it is), each as an `ExecutableSupportFile` with its path, MD5 and arguments, from the product
// database. Stops early when aborted. Throws `sql_fundamentals::GeneralDatabaseError`.
// In a transaction of its own: deletes the installed-file records of the product and of its
// DLCs, and the product's links to store-supplied dependencies with the local ones no other
// product uses. Throws `sql_fundamentals::GeneralDatabaseError`.
void deleteProductContents(const fundamentals::ProductId& productId);
// The same in the caller's transaction.
void deleteProductContents(const fundamentals::ProductId& productId, sql_fundamentals::DatabaseSession& session);

ProductContents deserializeInstalledFiles(const fundamentals::ProductId& productId,
                                          const fundamentals::AbortSignal& abort,
                                          InstalledFilesDeserializationFlags flags);

}  // namespace tavrel::content_system
