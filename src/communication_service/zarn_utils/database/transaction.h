#pragma once
// Transactions of one database connection, shared by nested scopes. Every scope taken from a
// data manager while another of its scopes is alive joins that scope's transaction; the
// transaction commits when the outermost scope completes and every inner scope completed too.
// A scope that ends without completing makes the whole transaction roll back.
//
//   zarn::db::DataManager manager(loggerRoot, database);
//   auto scope = manager.GetTransactionScope();        // "Begin;"; throws when it fails
//   ... facade calls, which may take scopes of their own ...
//   if (!scope.Complete()) { ... }                      // the commit failed, or an inner scope did
//
// Failures of "Begin;", "Commit;" and "Rollback;" reach the caller: a transaction that cannot
// begin throws `RuntimeError`, and `Complete`, `Commit` and `Rollback` return false. One thread.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class ILoggerRoot;
}

namespace zarn::db {

class Database;

class Transaction {
public:
  // Throws `RuntimeError` "Failed to begin transaction" when "Begin;" fails.
  Transaction(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);
  // Rolls back a transaction that was invalidated and never finished.
  virtual ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Logs "Failed to execute query: %s" when it fails.
  bool Execute(const std::string& sql);
  // A commit that fails is rolled back, so the connection never stays inside a transaction.
  bool Commit();
  bool Rollback();
  bool IsValid() const { return valid_; }
  void Invalidate() { valid_ = false; }

private:
  ContextLogger logger_;
  std::shared_ptr<Database> database_;
  bool finished_ = false;
  bool valid_ = true;
};

class TransactionScope {
public:
  explicit TransactionScope(std::shared_ptr<Transaction> transaction) : transaction_(std::move(transaction)) {}
  TransactionScope(TransactionScope&& other) noexcept = default;
  TransactionScope& operator=(TransactionScope&&) = delete;
  // Invalidates the transaction unless the scope completed.
  virtual ~TransactionScope();

  // The outermost scope commits; it returns false when the commit failed or an inner scope
  // ended without completing, and the transaction then rolls back. An inner scope returns
  // whether the transaction can still commit.
  bool Complete();
  bool IsLastTransactionScope() const { return transaction_ && transaction_.use_count() == 1; }

private:
  std::shared_ptr<Transaction> transaction_;
  bool completed_ = false;
};

class DataManager {
public:
  DataManager(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);
  virtual ~DataManager() = default;

  // Joins the transaction of a live scope, or begins a new one.
  TransactionScope GetTransactionScope();
  const std::shared_ptr<Database>& GetDatabase() const { return database_; }

private:
  ContextLogger logger_;
  std::shared_ptr<Database> database_;
  std::weak_ptr<Transaction> currentTransaction_;
};

}  // namespace zarn::db
