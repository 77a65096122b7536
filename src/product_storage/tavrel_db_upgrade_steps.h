#pragma once
// The statements of each upgrade step of the product database, and the small helpers that build
// the forms a step creates from the version-39 statements (tavrel_db_schema.h).

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::product_storage::tavrel_db::sql::internals {

using TableRenames = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Runs each statement on its own, in order.
void executeAll(sql_fundamentals::DatabaseSession& session, std::initializer_list<std::string_view> statements);
// `createSql` with the created table and the tables it references renamed ("CREATE TABLE X (",
// "REFERENCES X (").
std::string renamedForm(std::string_view createSql, TableRenames renames);
// `createSql` without the line that declares `column`.
std::string withoutColumn(std::string_view createSql, std::string_view column);
// `sql` with every whole-word occurrence of the name `from` replaced by `to`.
std::string withName(std::string_view sql, std::string_view from, std::string_view to);

void upgradeFromVersion1(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion2(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion3(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion4(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion5(sql_fundamentals::DatabaseSession& session);
// Wraps its own errors: a nested step 3 fails with step 3's error.
void upgradeFromVersion6(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion7(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion8(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion9(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion10(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion11(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion12(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion13(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion14(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion15(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion16(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion17(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion18(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion19(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion20(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion21(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion22(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion23(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion24(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion25(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion26(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion27(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion28(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion29(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion30(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion31(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion32(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion33(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion34(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion35(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion36(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion37(sql_fundamentals::DatabaseSession& session);
void upgradeFromVersion38(sql_fundamentals::DatabaseSession& session);

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
