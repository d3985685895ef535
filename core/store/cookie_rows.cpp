// The cookie jar's rows: small, few and written together after a send that
// changed the jar, so a change rewrites only the cookies that differ.
#include "json/parse.h"
#include "store/store.h"

namespace zembra::store {

Result<std::vector<Store::CookieRow>> Store::LoadCookies(DropLocked dropLocked) {
  std::lock_guard lock(mu_);
  if (!db_) return plainError("the workspace store is closed");
  auto select = Statement::prepare(db_.get(), "SELECT key, data FROM cookies ORDER BY key");
  if (!select) return std::move(select).error();
  std::vector<CookieRow> rows;
  std::map<std::string, Digest> states;
  while (true) {
    auto row = select->step();
    if (!row) return std::move(row).error();
    if (!*row) break;
    std::string key(select->text(0));
    auto opened = openSecrets(vault_, kCookiesKind, key, select->text(1), dropLocked);
    if (!opened) {
      if (opened.error().is(kLocked)) return std::move(opened).error();
      return wrapError("read a saved cookie", std::move(opened).error());
    }
    // A cookie whose value could not be opened is dropped, and its row goes
    // at the next save.
    if (opened->dropped) continue;
    states[key] = sha256(opened->text);
    rows.push_back({std::move(key), std::move(opened->text)});
  }
  cookieRows_ = std::move(states);
  return rows;
}

Status Store::SaveCookies(const std::vector<CookieRow>& rows) {
  std::lock_guard lock(mu_);
  if (!db_) return plainError("the workspace store is closed");
  auto write = Statement::prepare(
      db_.get(), "INSERT INTO cookies (key, data) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET data = excluded.data");
  if (!write) return std::move(write).error();
  auto remove = Statement::prepare(db_.get(), "DELETE FROM cookies WHERE key = ?1");
  if (!remove) return std::move(remove).error();

  std::map<std::string, Digest> states;
  auto writeAll = [&]() -> Status {
    for (const CookieRow& row : rows) {
      auto document = json::parse(row.text);
      if (!document || !document->isObject()) return plainError("a cookie to save is not a JSON object");
      std::string canonical = encode(*document);
      Digest digest = sha256(canonical);
      states[row.key] = digest;
      if (auto known = cookieRows_.find(row.key); known != cookieRows_.end() && known->second == digest) continue;
      auto sealed = sealSecrets(vault_, kCookiesKind, row.key, *document);
      if (!sealed) return std::move(sealed).error();
      write->reset();
      if (auto written = write->bind(1, row.key).bind(2, encode(*document)).run(); !written) return written;
    }
    // What the table holds, not what was loaded: a row that did not open
    // goes too.
    auto select = Statement::prepare(db_.get(), "SELECT key FROM cookies");
    if (!select) return std::move(select).error();
    std::vector<std::string> gone;
    while (true) {
      auto row = select->step();
      if (!row) return std::move(row).error();
      if (!*row) break;
      if (!states.contains(std::string(select->text(0)))) gone.emplace_back(select->text(0));
    }
    for (const std::string& key : gone) {
      remove->reset();
      if (auto removed = remove->bind(1, key).run(); !removed) return removed;
    }
    return {};
  };
  if (auto begun = execute(db_.get(), "BEGIN IMMEDIATE"); !begun) return begun;
  Status outcome = writeAll();
  if (outcome) outcome = execute(db_.get(), "COMMIT");
  if (!outcome) {
    if (!sqlite3_get_autocommit(db_.get())) (void)execute(db_.get(), "ROLLBACK");
    return outcome;
  }
  cookieRows_ = std::move(states);
  return {};
}

}  // namespace zembra::store
