#include "product_management/stored_entry.h"

#include <typeinfo>

#include <Poco/Exception.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::product_management::internals {

bool hasStoredEntry(sql_fundamentals::DatabaseSession& session, const sql_fundamentals::Entity& entity) {
  try {
    return entity.exists(session);
  } catch (const Poco::Exception& error) {
    const auto type = sql_fundamentals::internals::typeName(typeid(entity));
    if (sql_fundamentals::isErrorImageMalformed(error)) {
      throw sql_fundamentals::MalformedImageError("Malformed DB error while testing for existence of " + type + ".",
                                                  error);
    }
    throw sql_fundamentals::GeneralDatabaseError("Unexpected DB error while testing for existence of " + type + ".",
                                                 error);
  }
}

}  // namespace tavrel::product_management::internals
