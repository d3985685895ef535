#include "store/store.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "json/parse.h"
#include "store/damage.h"

namespace zembra::store {
namespace {

constexpr int kSchemaVersion = 1;

Error fileError(const char* doing, const std::string& path, int code) {
  return plainError(std::string(doing) + " " + path + ": " + std::strerror(code));
}

// Like `mkdir -p` with mode 0700 for every folder made; folders that exist
// keep their mode.
Status makeFolders(const std::string& dir) {
  if (dir.empty()) return plainError("the data folder is not set");
  for (size_t end = 1; end <= dir.size(); ++end) {
    if (end != dir.size() && dir[end] != '/') continue;
    std::string prefix = dir.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    int code = errno;
    struct stat info {};
    if (code == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return fileError("create the folder", prefix, code == EEXIST ? ENOTDIR : code);
  }
  return {};
}

// SQLite would create the file with the process's default mode; created here
// first, it is owner-only from its first byte.
Status createOwnerOnly(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fileError("open", path, errno);
  ::close(fd);
  return {};
}

Result<int64_t> userVersion(sqlite3* db) {
  auto statement = TRY(Statement::prepare(db, "PRAGMA user_version"));
  return TRY(statement.step()) ? statement.integer(0) : 0;
}

Result<bool> everyTableExists(sqlite3* db) {
  auto statement = TRY(Statement::prepare(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('items', 'meta', 'cookies')"));
  return TRY(statement.step()) && statement.integer(0) == 3;
}

Result<std::string> journalMode(sqlite3* db) {
  auto statement = TRY(Statement::prepare(db, "PRAGMA journal_mode"));
  return TRY(statement.step()) ? std::string(statement.text(0)) : std::string();
}

// The version is checked before anything is written, so a file of a newer
// version, or one SQLite cannot read, is left exactly as it was. A database
// that is already as it should be is not written at all, so it opens on a
// full disk.
Status migrate(sqlite3* db) {
  int64_t version = TRY(userVersion(db));
  if (version > kSchemaVersion)
    return plainError("this workspace was saved by a newer version of Zembra. Update the app to open it");
  if (TRY(journalMode(db)) != "wal") TRY(execute(db, "PRAGMA journal_mode = WAL"));
  bool tables = TRY(everyTableExists(db));
  if (version == kSchemaVersion && tables) return {};
  TRY(execute(db,
              "CREATE TABLE IF NOT EXISTS items ("
              "kind TEXT NOT NULL, id TEXT NOT NULL, position INTEGER NOT NULL, data TEXT NOT NULL, "
              "PRIMARY KEY (kind, id)) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;"
              // A table that older builds do not know and leave alone, so
              // the schema version stays.
              "CREATE TABLE IF NOT EXISTS cookies (key TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;"));
  return execute(db, "PRAGMA user_version = 1");
}

std::string noId(std::string_view kind) { return "a row in " + std::string(kind) + " has no id"; }

// How the interface names a document: its name, a history entry by what it
// sent, anything else by its id; cut to a length a sentence can hold.
std::string nameOf(std::string_view kind, const json::Value& document, const std::string& id) {
  auto text = [](const json::Value* value) { return value && value->isString() ? value->asString() : std::string(); };
  std::string name = text(document.find("name"));
  if (const json::Value* snapshot = document.find("snapshot"); kind == "history" && snapshot)
    name = text(snapshot->find("method")) + " " + text(snapshot->find("url"));
  if (name.find_first_not_of(' ') == std::string::npos) name = id;
  constexpr size_t kLongest = 60;
  if (name.size() > kLongest) {
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
    name = name.substr(0, cut) + "\u2026";
  }
  return name;
}

}  // namespace

// One save: the statements of its transaction, prepared once, and what it
// learns on the way.
struct Store::Run {
  Statement move;
  Statement write;
  Statement previous;                            // a row's stored data
  RowStates states;                              // the rows this snapshot holds, as stored once it commits
  std::set<RowKey> kept;                         // rows left as they were (too large to store)
  std::set<std::string, std::less<>> keptKinds;  // kinds left as they were
  std::optional<Error> tooLarge;                 // the first document too large to store
  bool leavesSecret = false;                     // the old pages hold a secret the new rows do not
};

Result<std::unique_ptr<Store>> Store::Open(const std::string& dir, vault::Vault& vault) {
  TRY(makeFolders(dir));
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += kDatabaseFile;
  bool existed = ::access(path.c_str(), F_OK) == 0;
  TRY(createOwnerOnly(path));
  auto damaged = keepDamagedCopies(path, existed);
  if (!damaged) return wrapError("keep a copy of the damaged workspace", std::move(damaged).error());

  auto db = TRY(openDatabase(path));
  if (sqlite3_busy_timeout(db.get(), 5000) != SQLITE_OK) return sqliteError(db.get());
  // Deleted content is overwritten, so a row rewritten or removed leaves
  // nothing of itself behind in the file.
  TRY(execute(db.get(), "PRAGMA secure_delete = ON"));
  TRY(migrate(db.get()));
  return std::unique_ptr<Store>(new Store(std::move(db), vault, *damaged));
}

Status Store::loadKind(std::string_view kind, std::vector<std::string>& list, RowStates& states,
                       DropLocked dropLocked) {
  auto select =
      TRY(Statement::prepare(db_.get(), "SELECT id, position, data FROM items WHERE kind = ?1 ORDER BY position"));
  select.bind(1, kind);
  json::ObjectCheck isObject;
  while (TRY(select.step())) {
    std::string id(select.text(0));
    int64_t position = select.integer(1);
    std::string_view data = select.text(2);
    // A row with no sealed value is stored as the canonical text it was saved
    // as: checked, not read and written again. One with an escape may hold a
    // lone surrogate, which the reader replaces; it takes the long way too.
    if (opensAsStored(data) && data.find("\\u") == std::string_view::npos && isObject(data)) {
      states[{std::string(kind), id}] = RowState{sha256(data), position};
      list.emplace_back(data);
      continue;
    }
    auto opened = openSecrets(vault_, kind, id, data, dropLocked);
    if (!opened) {
      if (opened.error().is(kLocked)) return std::move(opened).error();
      return wrapError("read the row " + std::string(kind) + "/" + id, std::move(opened).error());
    }
    // A row whose secret was dropped is not recorded, so the next save
    // replaces the sealed value that no longer opens.
    if (!opened->dropped) states[{std::string(kind), id}] = RowState{sha256(opened->text), position};
    list.push_back(std::move(opened->text));
  }
  return {};
}

Result<Workspace> Store::Load(DropLocked dropLocked, History history) {
  std::lock_guard lock(mu_);
  if (!db_) return plainError("the workspace store is closed");
  // Until this load succeeds the interface holds nothing it may save.
  saved_.reset();
  Workspace workspace;
  workspace.meta = "null";
  workspace.damaged = damaged_;
  workspace.historyApart = history == History::Apart;
  RowStates states;
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (k == kHistoryKind && workspace.historyApart) continue;
    TRY(loadKind(kKinds[k], workspace.lists[k], states, dropLocked));
  }

  auto meta = TRY(Statement::prepare(db_.get(), "SELECT data FROM meta WHERE key = 'state'"));
  if (TRY(meta.step())) {
    workspace.meta = std::string(meta.text(0));
    if (auto parsed = json::parse(workspace.meta); !parsed)
      return wrapError("read the saved state", std::move(parsed).error());
  }

  saved_ = std::move(states);
  lastDrop_ = dropLocked;
  return workspace;
}

Result<std::vector<std::string>> Store::LoadHistory() {
  std::lock_guard lock(mu_);
  if (!saved_ || !db_) return plainError("the workspace is not loaded");
  std::vector<std::string> list;
  RowStates states;
  TRY(loadKind(kKinds[kHistoryKind], list, states, lastDrop_));
  // What the store knows of the history is now what it just read.
  std::erase_if(*saved_, [](const auto& row) { return row.first.first == kKinds[kHistoryKind]; });
  saved_->merge(states);
  return list;
}

Result<bool> Store::rewriteLeavesSecret(Run& run, const RowKey& key, const std::vector<std::string>& sealed) {
  run.previous.reset();
  run.previous.bind(1, key.first).bind(2, key.second);
  if (!TRY(run.previous.step())) return false;
  std::string_view data = run.previous.text(0);
  if (sealed.empty() && !holdsSealedValues(data)) return false;
  return leavesSecretBehind(data, sealed);
}

Status Store::saveRow(Run& run, std::string_view kind, int64_t position, std::string_view text) {
  auto document = json::parse(text);
  if (!document) return wrapError("a row in " + std::string(kind) + " is not valid JSON", std::move(document).error());
  return saveDocument(run, kind, position, *document);
}

Status Store::saveDocument(Run& run, std::string_view kind, int64_t position, const json::Value& document) {
  const json::Value* idMember = document.find("id");
  if (!idMember || !idMember->isString() || idMember->asString().empty()) return plainError(noId(kind));
  std::string id = idMember->asString();
  RowKey key{std::string(kind), id};
  // One row per kind and id: a second document with the same id would make
  // what is stored and what the store believes it holds part ways.
  if (run.states.contains(key) || run.kept.contains(key))
    return plainError("two rows in " + std::string(kind) + " have the id " + id);

  std::string canonical = encode(document);
  auto known = saved_->find(key);
  if (canonical.size() > kMaxDocumentBytes) {
    // Left as it is stored, and the rest of the snapshot saved without it.
    if (known != saved_->end()) run.states[key] = known->second;
    run.kept.insert(key);
    if (!run.tooLarge)
      run.tooLarge = codedError(kDocumentTooLarge, "\u201c" + nameOf(kind, document, id) + "\u201d is larger than " +
                                                       std::to_string(kMaxDocumentBytes / (1024 * 1024)) +
                                                       " MB and cannot be saved.");
    return {};
  }
  Digest digest = sha256(canonical);
  run.states[key] = RowState{digest, position};

  if (known != saved_->end() && known->second.hash == digest) {
    if (known->second.position == position) return {};
    run.move.reset();
    return run.move.bind(1, position).bind(2, kind).bind(3, id).run();
  }
  json::Value stored = document;  // only a changed row is copied, to seal its secrets
  auto sealed = TRY(sealSecrets(vault_, kind, id, stored));
  if (!run.leavesSecret) run.leavesSecret = TRY(rewriteLeavesSecret(run, key, sealed));
  std::string data = encode(stored);
  run.write.reset();
  return run.write.bind(1, kind).bind(2, id).bind(3, position).bind(4, data).run();
}

Status Store::deleteMissing(Run& run) {
  auto select = TRY(Statement::prepare(db_.get(), "SELECT kind, id FROM items"));
  std::vector<RowKey> missing;
  while (TRY(select.step())) {
    RowKey key{std::string(select.text(0)), std::string(select.text(1))};
    if (!run.states.contains(key) && !run.kept.contains(key) && !run.keptKinds.contains(key.first))
      missing.push_back(std::move(key));
  }
  if (missing.empty()) return {};
  auto remove = TRY(Statement::prepare(db_.get(), "DELETE FROM items WHERE kind = ?1 AND id = ?2"));
  for (const RowKey& key : missing) {
    if (!run.leavesSecret) run.leavesSecret = TRY(rewriteLeavesSecret(run, key, {}));
    remove.reset();
    TRY(remove.bind(1, key.first).bind(2, key.second).run());
  }
  return {};
}

Status Store::saveInTransaction(const Workspace& workspace, Run& run) {
  for (size_t k = 0; k < kKinds.size(); ++k) {
    const auto& list = workspace.lists[k];
    for (size_t position = 0; position < list.size(); ++position)
      TRY(saveRow(run, kKinds[k], static_cast<int64_t>(position), list[position]));
  }
  return finishRows(run, workspace.meta);
}

void Store::keepKind(Run& run, std::string_view kind) {
  run.keptKinds.emplace(kind);
  for (const auto& [key, state] : *saved_)
    if (key.first == kind) run.states.emplace(key, state);
}

Status Store::saveInTransaction(const Snapshot& snapshot, Run& run) {
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (snapshot.kept[k]) {
      keepKind(run, kKinds[k]);
      continue;
    }
    const auto& list = snapshot.lists[k];
    for (size_t position = 0; position < list.size(); ++position)
      TRY(saveDocument(run, kKinds[k], static_cast<int64_t>(position), *list[position]));
  }
  return finishRows(run, snapshot.meta);
}

Status Store::finishRows(Run& run, const std::string& meta) {
  TRY(deleteMissing(run));
  if (meta.empty()) return {};
  auto statement = TRY(Statement::prepare(
      db_.get(),
      "INSERT INTO meta (key, data) VALUES ('state', ?1) ON CONFLICT (key) DO UPDATE SET data = excluded.data"));
  return statement.bind(1, meta).run();
}

Status Store::Save(const Workspace& workspace) {
  return saveWith([&](Run& run) { return saveInTransaction(workspace, run); });
}

Status Store::Save(const Snapshot& snapshot) {
  return saveWith([&](Run& run) { return saveInTransaction(snapshot, run); });
}

Status Store::saveWith(const std::function<Status(Run&)>& rows) {
  std::lock_guard lock(mu_);
  if (!saved_ || !db_) return plainError("the workspace is not loaded");
  auto move = TRY(Statement::prepare(db_.get(), "UPDATE items SET position = ?1 WHERE kind = ?2 AND id = ?3"));
  auto write = TRY(Statement::prepare(db_.get(),
                                      "INSERT INTO items (kind, id, position, data) VALUES (?1, ?2, ?3, ?4) "
                                      "ON CONFLICT (kind, id) DO UPDATE SET position = excluded.position, "
                                      "data = excluded.data"));
  auto previous = TRY(Statement::prepare(db_.get(), "SELECT data FROM items WHERE kind = ?1 AND id = ?2"));
  Run run{std::move(move), std::move(write), std::move(previous), {}, {}, {}, {}, false};

  TRY(execute(db_.get(), "BEGIN IMMEDIATE"));
  Status outcome = rows(run);
  run.previous.reset();  // a statement left mid-row would hold the log open
  if (outcome) outcome = execute(db_.get(), "COMMIT");
  if (!outcome) {
    // Nothing of a failed save stays; the error reported is the first one.
    if (!sqlite3_get_autocommit(db_.get())) (void)execute(db_.get(), "ROLLBACK");
    return outcome;
  }
  saved_ = std::move(run.states);
  if (run.leavesSecret || scrubPending_) scrub();
  if (run.tooLarge) return std::move(*run.tooLarge);
  return {};
}

// Old versions of rewritten pages stay in the write-ahead log until it is
// reset; moving every page into the database file (where secure_delete has
// zeroed what was deleted) and truncating the log leaves none behind.
void Store::scrub() { scrubPending_ = !execute(db_.get(), "PRAGMA wal_checkpoint(TRUNCATE)").ok(); }

Status Store::Close() {
  std::lock_guard lock(mu_);
  if (!db_) return {};
  sqlite3* db = db_.release();
  if (sqlite3_close(db) != SQLITE_OK) {
    Error error = sqliteError(db);
    sqlite3_close_v2(db);  // let go of it once its last statement is done
    return error;
  }
  return {};
}

}  // namespace zembra::store
