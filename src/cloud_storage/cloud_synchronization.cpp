#include "cloud_storage/cloud_synchronization.h"

#include <Poco/Data/Session.h>
#include <Poco/Nullable.h>

#include "fundamentals/chrono_algorithms.h"
#include "sql_fundamentals/database_session.h"

namespace tavrel::cloud_storage {

namespace {

// Stored as UTC "2024-05-01 12:00:00", with microseconds after a full stop where known.
fundamentals::Optional<CloudSynchronization::TimePoint> storedTime(const Poco::Nullable<std::string>& text) {
  if (text.isNull() || text.value().empty()) return fundamentals::nullopt;
  std::string iso = text.value();
  if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
  if (iso.back() != 'Z') iso += 'Z';
  return fundamentals::chrono_algorithms::parseIso8601(iso);
}

}  // namespace

CloudSynchronization retrieveCloudSynchronization(sql_fundamentals::DatabaseSession& session,
                                                  const fundamentals::ProductId& productId) {
  using namespace Poco::Data::Keywords;
  auto id = productId.asNumber();
  Poco::Nullable<std::string> succeeded;
  Poco::Nullable<std::string> failed;
  std::size_t rows = 0;
  Poco::Data::Statement select(session);
  select << "SELECT lastSucceededOn, lastFailedOn FROM CloudSynchronisations WHERE productId = ?;", use(id),
      into(succeeded), into(failed), limit(1);
  rows = select.execute();
  if (rows == 0) return CloudSynchronization(productId);
  return CloudSynchronization(productId, storedTime(succeeded), storedTime(failed));
}

}  // namespace tavrel::cloud_storage
