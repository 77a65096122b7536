#include "content_system/installed_files.h"

#include <filesystem>

#include <Poco/Data/RecordSet.h>
#include <Poco/Exception.h>

#include "fundamentals/abort_signal.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::content_system {

namespace files = content_system_base;

std::string pathForInstalledFile(const std::string& gameFolder, const std::string& supportFolder,
                                 const std::string& extraFolder, const fundamentals::ProductId& productId,
                                 const content_system_base::ProductContentFile& file, bool global) {
  const auto& relative = file.installPathFileName();
  if (global) return joinInsideFolder(extraFolder, relative, "extras folder");
  if (dynamic_cast<const files::SupportFile*>(&file) || dynamic_cast<const files::SupportDirectory*>(&file)) {
    return joinInsideFolder((std::filesystem::path(supportFolder) / productId.str()).string(), relative,
                            "support folder");
  }
  if (dynamic_cast<const files::ExtraFile*>(&file)) return joinInsideFolder(extraFolder, relative, "extras folder");
  return joinInsideFolder(gameFolder, relative, "game folder");
}

namespace {

template <typename Function>
void forEachInstalledEntry(const ProductContents& contents, Function function) {
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) function(entry->first, *file, false);
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency) function(contents.productId(), *file, dependency.isGlobal());
  }
}

}  // namespace

std::set<std::string> unneededFiles(const std::string& gameFolder, const std::string& supportFolder,
                                    const std::string& extraFolder, const ProductContents& installed,
                                    const ProductContents& downloaded, const ProductContents& target) {
  std::set<std::string> needed;
  const auto collect = [&](const fundamentals::ProductId& productId, const files::ProductContentFile& file,
                           bool global) {
    needed.insert(pathForInstalledFile(gameFolder, supportFolder, extraFolder, productId, file, global));
  };
  forEachInstalledEntry(target, collect);
  forEachInstalledEntry(downloaded, collect);
  std::set<std::string> unneeded;
  forEachInstalledEntry(
      installed, [&](const fundamentals::ProductId& productId, const files::ProductContentFile& file, bool global) {
        auto path = pathForInstalledFile(gameFolder, supportFolder, extraFolder, productId, file, global);
        if (!needed.contains(path)) unneeded.insert(std::move(path));
      });
  return unneeded;
}

void deleteProductContents(const fundamentals::ProductId& productId) {
  product_storage::tavrel_db::TavrelDb db("deleteProductContents");
  deleteProductContents(productId, db.session());
}

void deleteProductContents(const fundamentals::ProductId& productId, sql_fundamentals::DatabaseSession& session) {
  namespace keywords = Poco::Data::Keywords;
  static constexpr const char* fileTables[] = {"GameFiles",     "SupportFiles", "ExecutableSupportFiles",
                                               "SymbolicLinks", "Directories",  "SupportDirectories"};
  const std::string owners =
      "(productId = :productId OR productId IN (SELECT id FROM Products WHERE parentId = "
      ":productId))";
  service_library::Logger::Info("Deleting Product Contents {} from tavrel.db", productId.str());
  try {
    const auto writeLock = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked("deleteProductContents", session);
    const std::uint64_t id = productId.asNumber();
    for (const char* table : fileTables) {
      sql_fundamentals::WriteStatement(session) << std::string("DELETE FROM ") + table + " WHERE " + owners + ";",
          keywords::bind(id, "productId"), keywords::now;
    }
    sql_fundamentals::WriteStatement(session) << "DELETE FROM ProductDependencies WHERE " + owners + ";",
        keywords::bind(id, "productId"), keywords::now;
    sql_fundamentals::WriteStatement(session)
        << "DELETE FROM Dependencies WHERE global = 0 AND id NOT IN (SELECT dependencyId FROM ProductDependencies);",
        keywords::now;
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError(
        "Failed to delete the installed files of product " + productId.str() + ".", error);
  }
}

ProductContents deserializeInstalledFiles(const fundamentals::ProductId& productId,
                                          const fundamentals::AbortSignal& abort, InstalledFilesDeserializationFlags) {
  namespace keywords = Poco::Data::Keywords;
  ProductContents contents(productId, 0, 2, fundamentals::nullopt);
  try {
    product_storage::tavrel_db::TavrelDb db("deserializeInstalledFiles");
    sql_fundamentals::ReadStatement statement(db.session());
    const std::uint64_t id = productId.asNumber();
    statement >>
        "SELECT ExecutableSupportFiles.productId AS productId, installPath, arguments, hash "
        "FROM ExecutableSupportFiles JOIN Products ON Products.id = ExecutableSupportFiles.productId "
        "WHERE Products.id = :productId OR Products.parentId = :productId ORDER BY ExecutableSupportFiles.id;",
        keywords::bind(id, "productId"), keywords::now;
    auto rows = statement.records();
    for (std::size_t index = 0; index < rows.rowCount() && !abort; ++index) {
      const auto& row = rows.row(index);
      contents.addGameContent(
          fundamentals::ProductId(sql_fundamentals::readColumn<std::string>(row, "productId")),
          std::make_unique<files::ExecutableSupportFile>(
              sql_fundamentals::readColumn<std::string>(row, "installPath"),
              sql_fundamentals::readColumn<std::string>(row, "hash"),
              sql_fundamentals::optionals::readNullableColumn<std::string>(row, "arguments").value_or("")));
    }
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError(
        "Failed to read the installed files of product " + productId.str() + ".", error);
  }
  return contents;
}

}  // namespace tavrel::content_system
