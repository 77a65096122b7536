#include "content_system/stored_builds_list.h"

#include <Poco/Data/Session.h>
#include <Poco/JSON/Parser.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_session.h"

namespace tavrel::content_system {

Poco::JSON::Object::Ptr storedBuildsListJson(sql_fundamentals::DatabaseSession& session,
                                             const fundamentals::ProductId& productId) {
  using namespace Poco::Data::Keywords;
  auto id = productId.asNumber();
  std::string manifest;
  Poco::Data::Statement select(session);
  select << "SELECT manifest FROM Builds WHERE productId = ?;", use(id), into(manifest), limit(1);
  if (select.execute() == 0)
    throw error_handling::TracedError("No builds list is stored for product " + productId.str() + ".");
  Poco::JSON::Parser parser;
  const auto parsed = parser.parse(manifest);
  if (parsed.type() != typeid(Poco::JSON::Object::Ptr))
    throw error_handling::TracedError("The stored builds list of product " + productId.str() + " is not an object.");
  return parsed.extract<Poco::JSON::Object::Ptr>();
}

}  // namespace tavrel::content_system
