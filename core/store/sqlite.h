// Thin RAII over the SQLite C interface: a database handle and prepared
// statements whose every value is bound as a parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::store {

struct DatabaseClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseClose>;

// SQLite's own text for the last failure on `db`.
Error sqliteError(sqlite3* db);

Result<DatabaseHandle> openDatabase(const std::string& path);
// Runs statements without parameters (schema, pragmas, transaction control).
Status execute(sqlite3* db, const char* sql);

class Statement {
 public:
  static Result<Statement> prepare(sqlite3* db, std::string_view sql);

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t number);

  // True while a row is available, false once done; an error otherwise.
  Result<bool> step();
  // Steps a statement that yields no rows.
  Status run();
  void reset();

  std::string_view text(int column) const;
  int64_t integer(int column) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  int bindFailure_ = SQLITE_OK;
};

}  // namespace zembra::store
