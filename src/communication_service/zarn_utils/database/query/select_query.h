#pragma once
// SELECT statements, and the reading of their rows into records through column readers.
//
//   auto query = builder.CreateSelectQuery();
//   query.All().From("achievement").Where(builder.Equal("user_id", userId));
//   std::vector<Achievement> rows;
//   query.ExecuteForMany(rows, achievementReaders);
//
// A row whose reader refuses a column is dropped; columns without a reader are ignored.

#include <string>
#include <vector>

#include "communication_service/zarn_utils/database/query/abstract_query.h"
#include "communication_service/zarn_utils/database/query/criteria.h"

namespace zarn::db {

class SelectQuery : public AbstractQuery {
public:
  SelectQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);

  SelectQuery& All();
  // Remembered; written by `From`.
  SelectQuery& Column(const std::string& name);
  SelectQuery& From(const std::string& table);
  SelectQuery& LeftJoin(const std::string& table, const std::string& column, const std::string& otherColumn);
  SelectQuery& Where(const Criteria& criteria);

  // True when the query ran and gave at least one record; the first goes to `record`.
  template <typename T>
  bool ExecuteForUnique(T& record, const ColumnReaderRegistry<T>& readers);
  // Appends every record read; true when the query ran.
  template <typename Container>
  bool ExecuteForMany(Container& container, const ColumnReaderRegistry<typename Container::value_type>& readers);
  // Inserts every record under its key; a key already present keeps its entry.
  template <typename Map, typename KeyOf>
  bool ExecuteForMany(Map& map, const ColumnReaderRegistry<typename Map::mapped_type>& readers, KeyOf keyOf);

private:
  // Nests the query's text and values in a condition.
  friend class QueryBuilder;

  // Reads each row into a record and hands every complete one to `accept`.
  template <typename T, typename Accept>
  bool ExecuteForRecords(const ColumnReaderRegistry<T>& readers, Accept accept);

  std::vector<std::string> columns_;
  std::string table_;
};

template <typename T, typename Accept>
bool SelectQuery::ExecuteForRecords(const ColumnReaderRegistry<T>& readers, Accept accept) {
  return ExecuteImpl([&](const RowValues& values, const ColumnNames& names) {
    T record{};
    for (std::size_t column = 0; column < names.size(); ++column) {
      const auto reader = readers.find(names[column]);
      if (reader == readers.end()) continue;
      if (reader->second(values[column], record) != DATABASE_OPERATION_RESULT_CODE_SUCCESS) return;
    }
    accept(std::move(record));
  });
}

template <typename T>
bool SelectQuery::ExecuteForUnique(T& record, const ColumnReaderRegistry<T>& readers) {
  std::vector<T> records;
  if (!ExecuteForRecords<T>(readers, [&](T&& each) { records.push_back(std::move(each)); }) || records.empty()) {
    return false;
  }
  record = std::move(records.front());
  return true;
}

template <typename Container>
bool SelectQuery::ExecuteForMany(Container& container,
                                 const ColumnReaderRegistry<typename Container::value_type>& readers) {
  using T = typename Container::value_type;
  return ExecuteForRecords<T>(readers, [&](T&& each) { container.push_back(std::move(each)); });
}

template <typename Map, typename KeyOf>
bool SelectQuery::ExecuteForMany(Map& map, const ColumnReaderRegistry<typename Map::mapped_type>& readers,
                                 KeyOf keyOf) {
  using T = typename Map::mapped_type;
  return ExecuteForRecords<T>(readers, [&](T&& each) {
    auto key = keyOf(each);
    map.emplace(std::move(key), std::move(each));
  });
}

}  // namespace zarn::db
