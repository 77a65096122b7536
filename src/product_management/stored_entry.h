#pragma once
// Whether a record has its rows, for reads whose answer decides what a later store writes:
// unlike `hasEntry`, a database error is thrown, never taken for "no rows".

namespace tavrel::sql_fundamentals {
class DatabaseSession;
class Entity;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::product_management::internals {

// Throws `GeneralDatabaseError` (or `MalformedImageError`) when the test fails in the database.
bool hasStoredEntry(sql_fundamentals::DatabaseSession& session, const sql_fundamentals::Entity& entity);

}  // namespace tavrel::product_management::internals
