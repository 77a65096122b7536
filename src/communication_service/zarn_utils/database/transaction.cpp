#include "communication_service/zarn_utils/database/transaction.h"

#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/error.h"

namespace zarn::db {

Transaction::Transaction(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : logger_("Transaction", std::move(loggerRoot)), database_(std::move(database)) {
  if (!Execute("Begin;"))
    throw RuntimeError("Failed to begin transaction: %s", database_->GetLastErrorMessage().c_str());
}

Transaction::~Transaction() {
  if (!finished_ && !valid_) Rollback();
}

bool Transaction::Execute(const std::string& sql) {
  GenericQuery query(logger_.GetLoggerRoot(), database_, sql);
  if (query.Execute()) return true;
  logger_.Error("Failed to execute query: %s", sql.c_str());
  return false;
}

bool Transaction::Commit() {
  if (finished_) return false;
  finished_ = true;
  if (Execute("Commit;")) return true;
  Execute("Rollback;");
  return false;
}

bool Transaction::Rollback() {
  if (finished_) return false;
  finished_ = true;
  return Execute("Rollback;");
}

TransactionScope::~TransactionScope() {
  if (transaction_ && !completed_) transaction_->Invalidate();
}

bool TransactionScope::Complete() {
  completed_ = true;
  if (!transaction_ || !transaction_->IsValid()) return false;
  return IsLastTransactionScope() ? transaction_->Commit() : true;
}

DataManager::DataManager(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : logger_("DataManager", std::move(loggerRoot)), database_(std::move(database)) {}

TransactionScope DataManager::GetTransactionScope() {
  if (auto current = currentTransaction_.lock()) return TransactionScope(std::move(current));
  auto transaction = std::make_shared<Transaction>(logger_.GetLoggerRoot(), database_);
  currentTransaction_ = transaction;
  return TransactionScope(std::move(transaction));
}

}  // namespace zarn::db
