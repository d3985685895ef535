// The cookie jar's rows: small, few and written together after a send that
// changed the jar, so a change rewrites only the cookies that differ.
#include "json/parse.h"
#include "store/store.h"

namespace zembra::store {

Result<std::vector<Store::CookieRow>> Store::LoadCookies(DropLocked dropLocked) {
  std::lock_guard lock(mu_);
  if (!db_) return plainError("the workspace store is closed");
  auto select = TRY(Statement::prepare(db_.get(), "SELECT key, data FROM cookies ORDER BY key"));
  std::vector<CookieRow> rows;
  std::map<std::string, Digest> states;
  while (true) {
    if (!TRY(select.step())) break;
    std::string key(select.text(0));
    auto opened = openSecrets(vault_, kCookiesKind, key, select.text(1), dropLocked);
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
  auto write = TRY(Statement::prepare(
      db_.get(),
      "INSERT INTO cookies (key, data) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET data = excluded.data"));
  auto remove = TRY(Statement::prepare(db_.get(), "DELETE FROM cookies WHERE key = ?1"));

  std::map<std::string, Digest> states;
  auto writeAll = [&]() -> Status {
    for (const CookieRow& row : rows) {
      auto document = json::parse(row.text);
      if (!document || !document->isObject()) return plainError("a cookie to save is not a JSON object");
      std::string canonical = encode(*document);
      Digest digest = sha256(canonical);
      states[row.key] = digest;
      if (auto known = cookieRows_.find(row.key); known != cookieRows_.end() && known->second == digest) continue;
      TRY(sealSecrets(vault_, kCookiesKind, row.key, *document));
      write.reset();
      TRY(write.bind(1, row.key).bind(2, encode(*document)).run());
    }
    // What the table holds, not what was loaded: a row that did not open
    // goes too.
    auto select = TRY(Statement::prepare(db_.get(), "SELECT key FROM cookies"));
    std::vector<std::string> gone;
    while (TRY(select.step()))
      if (!states.contains(std::string(select.text(0)))) gone.emplace_back(select.text(0));
    for (const std::string& key : gone) {
      remove.reset();
      TRY(remove.bind(1, key).run());
    }
    return {};
  };
  TRY(execute(db_.get(), "BEGIN IMMEDIATE"));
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
