#pragma once
// The rows of the product database's "Languages" table: writing one row of the fixed language
// table and reading the row id of a language.
//
//   for (const auto& detail : language::allLanguageDetails()) session << detail;
//   std::uint8_t id = readLanguageId(session, language::Language("en-US"));

#include <cstdint>

namespace Poco::Data {
class Session;
}

namespace tavrel::fundamentals::language {
class Language;
class LanguageDetail;
}  // namespace tavrel::fundamentals::language

namespace tavrel::sql_fundamentals {

class DatabaseSession;

// The library's error for a missing first row passes on when the language has no row.
std::uint8_t readLanguageId(DatabaseSession& session, const fundamentals::language::Language& language);

Poco::Data::Session& operator<<(Poco::Data::Session& session, const fundamentals::language::LanguageDetail& detail);

}  // namespace tavrel::sql_fundamentals
