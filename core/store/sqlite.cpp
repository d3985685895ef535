/*
 * Opens the database and runs SQL, turning SQLite's result codes into errors. A statement is
 * prepared once, then bound, stepped and read, and must be reset before it is bound again. Bind
 * failures are held until the next step, so binds can be chained.
 */
#include "store/sqlite.h"

namespace zembra::store {

Error sqliteError(sqlite3* db) {
  if (!db) return plainError("out of memory opening the database");
  return plainError(sqlite3_errmsg(db));
}

Result<DatabaseHandle> openDatabase(const std::string& path) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Owned before the code is checked: SQLite usually hands back a handle even when opening fails,
  // and it must be closed after its message is read.
  DatabaseHandle db(raw);
  if (code != SQLITE_OK) return sqliteError(db.get());
  return db;
}

Status execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqliteError(db);
  return {};
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
      SQLITE_OK)
    return sqliteError(db);
  return Statement(db, raw);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_STATIC makes no copy, so the bytes must stay alive and unchanged through every step
  // that uses them.
  int code = sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (code != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = code;
  return *this;
}

Statement& Statement::bind(int index, int64_t number) {
  int code = sqlite3_bind_int64(statement_.get(), index, number);
  if (code != SQLITE_OK && bindFailure_ == SQLITE_OK) bindFailure_ = code;
  return *this;
}

Result<bool> Statement::step() {
  if (bindFailure_ != SQLITE_OK) return plainError(sqlite3_errstr(bindFailure_));
  int code = sqlite3_step(statement_.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return sqliteError(db_);
}

Status Statement::run() {
  TRY(step());
  return {};
}

void Statement::reset() {
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  bindFailure_ = SQLITE_OK;
}

// The view points into SQLite's memory and lasts only until the next step, reset or finalize; a
// NULL column gives an empty view.
std::string_view Statement::text(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  if (!bytes) return {};
  return {bytes, static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

}  // namespace zembra::store
