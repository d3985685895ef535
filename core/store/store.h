// The row store: the workspace in one SQLite file, one row per document keyed
// by kind and id, and the interface's state document on its own. A save
// writes only the rows whose content or position changed, in one transaction.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "store/canonical.h"
#include "store/sealing.h"
#include "store/sqlite.h"
#include "store/workspace.h"
#include "vault/vault.h"

namespace zembra::store {

inline constexpr const char* kDatabaseFile = "workspace.db";

class Store {
 public:
  // Creates the folder (rwx------) and the file (rw-------) when missing.
  static Result<std::unique_ptr<Store>> Open(const std::string& dir, vault::Vault& vault);

  Result<Workspace> Load(DropLocked dropLocked);
  // Refused with "the workspace is not loaded" until a Load has succeeded.
  Status Save(const Workspace& workspace);
  Status Close();

  // The connection, for tests and benchmarks that count what a save wrote.
  sqlite3* database() { return db_.get(); }

 private:
  using RowKey = std::pair<std::string, std::string>;  // kind, id
  struct RowState {
    Digest hash;
    int64_t position;
  };
  using RowStates = std::map<RowKey, RowState>;
  struct Transaction;

  Store(DatabaseHandle db, vault::Vault& vault) : db_(std::move(db)), vault_(vault) {}

  Status loadKind(std::string_view kind, std::vector<std::string>& list, RowStates& states, DropLocked dropLocked);
  Status saveRow(Transaction& transaction, std::string_view kind, int64_t position, std::string_view text,
                 RowStates& states);
  Status deleteMissing(const RowStates& states);
  Status saveInTransaction(const Workspace& workspace, RowStates& states);

  std::mutex mu_;  // held for the whole of Load, Save and Close
  DatabaseHandle db_;
  vault::Vault& vault_;
  std::optional<RowStates> saved_;  // absent until the first successful Load
};

}  // namespace zembra::store
