#pragma once
// The tables of the product database that the shared record types read and write (users,
// release keys, library, licences, purchase dates, play tasks, products, experiments), with
// their constraints and triggers as the product database declares them. Tests of those records
// create them on a fresh file until the product database's own creation code exists; every
// test uses this one copy so that nothing drifts from the real schema.
//
//   test_support::TemporaryFolder folder;
//   DatabaseSession session = openProductTables(folder.string() + "/product.db");
//   session << UserSerialization(7);
//
//   class LibraryReleaseTest : public test_fixtures::ProductTablesTest {};   // the same, per test

#include <array>
#include <chrono>
#include <string>

#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals::test_fixtures {

inline constexpr std::array productTableStatements = {
    R"(CREATE TABLE Languages (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  code TEXT NOT NULL,
  CONSTRAINT UK_Languages_code UNIQUE (code),
  CONSTRAINT UK_Languages_name UNIQUE (name),
  CONSTRAINT CK_Languages_code CHECK (trim(code) <> ''),
  CONSTRAINT CK_Languages_name CHECK (trim(name) <> ''));)",
    R"(CREATE TABLE Products (
  id INTEGER NOT NULL PRIMARY KEY,
  name TEXT NULL,
  parentId INTEGER NULL,
  CONSTRAINT FK_Products_parentId_Products_id FOREIGN KEY (parentId) REFERENCES Products (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_Products_id_parentId CHECK (id <> parentId));)",
    R"(CREATE TABLE ReleaseKeys (
  key TEXT NOT NULL PRIMARY KEY,
  CONSTRAINT CK_ReleaseKeys_key CHECK (trim(key) <> '' AND key LIKE '_%\_%_' ESCAPE '\'));)",
    R"(CREATE TABLE Platforms (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  CONSTRAINT UK_Platforms_name UNIQUE (name),
  CONSTRAINT CK_Platforms_name CHECK (trim(name) <> ''));)",
    R"(CREATE TABLE InstalledExternalProducts (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  platformId INTEGER NOT NULL,
  productId TEXT NOT NULL,
  CONSTRAINT FK_InstalledExternalProducts_platformId_Platforms_id FOREIGN KEY (platformId)
    REFERENCES Platforms (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_InstalledExternalProducts_platformId_productId UNIQUE (platformId, productId));)",
    R"(CREATE TABLE ProductsToReleaseKeys (
  externalId INTEGER NULL,
  zarnId INTEGER NULL,
  releaseKey TEXT NOT NULL,
  CONSTRAINT UK_ProductsToReleaseKeys_externalId UNIQUE (externalId),
  CONSTRAINT UK_ProductsToReleaseKeys_zarnId UNIQUE (zarnId),
  CONSTRAINT FK_ProductsToReleaseKeys_externalId_InstalledExternalProducts_id FOREIGN KEY (externalId)
    REFERENCES InstalledExternalProducts (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductsToReleaseKeys_zarnId_Products_id FOREIGN KEY (zarnId) REFERENCES Products (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductsToReleaseKeys_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey)
    REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_ProductsToReleaseKeys_externalId_zarnId
    CHECK ((externalId IS NULL AND zarnId IS NOT NULL) OR (externalId IS NOT NULL AND zarnId IS NULL)),
  CONSTRAINT UK_ProductsToReleaseKeys_releaseKey UNIQUE (releaseKey),
  CONSTRAINT CK_ProductsToReleaseKeys_releaseKey CHECK (trim(releaseKey) <> ''));)",
    R"(CREATE TRIGGER Products_Insert_ProductsToReleaseKeys_WhenMissingKey AFTER INSERT ON Products FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = 'zarn_' || NEW.id)
BEGIN
  INSERT INTO ReleaseKeys (key) VALUES ('zarn_' || NEW.id);
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) VALUES (NULL, NEW.id, 'zarn_' || NEW.id);
END;)",
    R"(CREATE TRIGGER Products_Insert_ProductsToReleaseKeys_WhenHasKey AFTER INSERT ON Products FOR EACH ROW
WHEN EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = 'zarn_' || NEW.id)
BEGIN
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) VALUES (NULL, NEW.id, 'zarn_' || NEW.id);
END;)",
    R"(CREATE TRIGGER InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKey
AFTER INSERT ON InstalledExternalProducts FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM ReleaseKeys
  WHERE key = (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId)
BEGIN
  INSERT INTO ReleaseKeys (key) VALUES ((SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey)
    VALUES (NEW.id, NULL, (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
END;)",
    R"(CREATE TRIGGER InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKey
AFTER INSERT ON InstalledExternalProducts FOR EACH ROW
WHEN EXISTS (SELECT 1 FROM ReleaseKeys
  WHERE key = (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId)
BEGIN
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey)
    VALUES (NEW.id, NULL, (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
END;)",
    R"(CREATE TABLE Users (
  id INT64 NOT NULL PRIMARY KEY);)",
    R"(CREATE TABLE ProductPurchaseDates (
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  purchaseDate TEXT NULL,
  addedDate TEXT NULL,
  CONSTRAINT FK_ProductPurchaseDates_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey)
    REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductPurchaseDates_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductPurchaseDates_gameReleaseKey_userId UNIQUE (gameReleaseKey, userId));)",
    R"(CREATE TABLE LibraryReleases (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  CONSTRAINT FK_LibraryReleases_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LibraryReleases_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LibraryReleases_userId_key UNIQUE (userId, releaseKey));)",
    R"(CREATE TABLE LicensedReleases (
  libraryId INTEGER NOT NULL,
  isOwned BOOLEAN NOT NULL,
  CONSTRAINT FK_LicensedReleases_libraryId_LibraryReleases_id FOREIGN KEY (libraryId)
    REFERENCES LibraryReleases (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LicensedReleases_libraryId UNIQUE (libraryId));)",
    R"(CREATE TABLE PlayTaskTypes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  CONSTRAINT UK_PlayTaskTypes_type UNIQUE (type),
  CONSTRAINT CK_PlayTaskTypes_type CHECK (trim(type) <> ''));)",
    R"(CREATE TABLE PlayTasks (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NULL,
  "order" INTEGER NOT NULL,
  typeId INTEGER NOT NULL,
  isPrimary BOOLEAN NOT NULL,
  CONSTRAINT FK_PlayTasks_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PlayTasks_typeId_PlayTaskTypes_id FOREIGN KEY (typeId) REFERENCES PlayTaskTypes (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PlayTasks_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PlayTasks_gameReleaseKey_userId_order UNIQUE (gameReleaseKey, userId, "order"));)",
    R"(CREATE TABLE PlayTaskLaunchParameters (
  playTaskId INTEGER NOT NULL,
  executablePath TEXT NULL,
  commandLineArgs TEXT NULL,
  label TEXT NULL,
  CONSTRAINT FK_PlayTaskLaunchParameters_playTaskId_PlayTasks_id FOREIGN KEY (playTaskId)
    REFERENCES PlayTasks (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PlayTaskLaunchParameters_playTaskId UNIQUE (playTaskId));)",
    R"(CREATE TRIGGER PlayTasks_Insert_Abort_WhenPrimaryExists BEFORE INSERT ON PlayTasks FOR EACH ROW
WHEN NEW.isPrimary AND (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND userId = NEW.userId AND isPrimary) = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot insert a play task when another is already the primary.');
END;)",
    R"(CREATE TRIGGER PlayTasks_Update_Abort_WhenPrimaryExists BEFORE UPDATE ON PlayTasks FOR EACH ROW
WHEN NEW.isPrimary AND (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND userId = NEW.userId AND isPrimary AND "order" <> NEW."order") = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot update a play task when another is already the primary.');
END;)",
    R"(CREATE TRIGGER PlayTasks_Insert_Abort_WhenOrderExists BEFORE INSERT ON PlayTasks FOR EACH ROW
WHEN (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND "order" = NEW."order"
    AND (userId IS NULL OR NEW.userId IS NULL OR userId = NEW.userId)) = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot insert a play task when another has that order for the game and user.');
END;)",
    R"(CREATE TABLE Experiments (
  id TEXT NOT NULL PRIMARY KEY,
  variantCount INTEGER NOT NULL,
  finalVariant INTEGER NULL DEFAULT NULL);)",
    R"(CREATE TABLE UserExperiments (
  userId INT64 NOT NULL,
  experimentId TEXT NOT NULL,
  assignedVariant INTEGER NOT NULL,
  CONSTRAINT FK_UserExperiments_experimentId_Experiments_id FOREIGN KEY (experimentId) REFERENCES Experiments (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserExperiments_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_UserExperiments_userId_experimentId UNIQUE (userId, experimentId));)",
};

// Creates the tables above on the session's file (which must not have them yet).
inline void createProductTables(Poco::Data::Session& session) {
  for (const char* statement : productTableStatements) {
    session << statement, Poco::Data::Keywords::now;
  }
}

// A session on the product database's busy time-out with foreign keys enforced, as the product
// database opens its sessions. Creates the tables when the file does not have them yet.
inline DatabaseSession openProductTables(const std::string& path, const std::string& name = "product tables") {
  DatabaseSession session(name, path, std::chrono::milliseconds{15000});
  if (!tableExists(session, "Users")) createProductTables(session);
  enableForeignKeys(session, true);
  return session;
}

// A fresh product database in a temporary folder for each test.
class ProductTablesTest : public ::testing::Test {
protected:
  int rowsIn(const std::string& table) {
    int count = 0;
    session << "SELECT COUNT(*) FROM " + table + ";", Poco::Data::Keywords::into(count), Poco::Data::Keywords::now;
    return count;
  }

  test_support::TemporaryFolder folder;
  DatabaseSession session = openProductTables(folder.string() + "/product.db");
};

}  // namespace tavrel::sql_fundamentals::test_fixtures
