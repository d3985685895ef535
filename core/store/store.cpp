#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "json/parse.h"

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
  auto statement = Statement::prepare(db, "PRAGMA user_version");
  if (!statement) return std::move(statement).error();
  auto row = statement->step();
  if (!row) return std::move(row).error();
  return *row ? statement->integer(0) : 0;
}

// The version is checked before anything is written, so a file of a newer
// version, or one SQLite cannot read, is left exactly as it was.
Status checkVersion(sqlite3* db) {
  auto version = userVersion(db);
  if (!version) return std::move(version).error();
  if (*version > kSchemaVersion)
    return plainError("this workspace was saved by a newer version of Zembra. Update the app to open it");
  return {};
}

Status migrate(sqlite3* db) {
  if (auto checked = checkVersion(db); !checked) return checked;
  if (auto created =
          execute(db,
                  "CREATE TABLE IF NOT EXISTS items ("
                  "kind TEXT NOT NULL, id TEXT NOT NULL, position INTEGER NOT NULL, data TEXT NOT NULL, "
                  "PRIMARY KEY (kind, id)) WITHOUT ROWID;"
                  "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;");
      !created)
    return created;
  return execute(db, "PRAGMA user_version = 1");
}

std::string noId(std::string_view kind) { return "a row in " + std::string(kind) + " has no id"; }

}  // namespace

// The statements of one save's transaction, prepared once per save.
struct Store::Transaction {
  Statement move;
  Statement write;
};

Result<std::unique_ptr<Store>> Store::Open(const std::string& dir, vault::Vault& vault) {
  if (auto made = makeFolders(dir); !made) return std::move(made).error();
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += kDatabaseFile;
  if (auto created = createOwnerOnly(path); !created) return std::move(created).error();

  auto db = openDatabase(path);
  if (!db) return std::move(db).error();
  if (sqlite3_busy_timeout(db->get(), 5000) != SQLITE_OK) return sqliteError(db->get());
  if (auto checked = checkVersion(db->get()); !checked) return std::move(checked).error();
  if (auto wal = execute(db->get(), "PRAGMA journal_mode = WAL"); !wal) return std::move(wal).error();
  if (auto migrated = migrate(db->get()); !migrated) return std::move(migrated).error();
  return std::unique_ptr<Store>(new Store(std::move(db).value(), vault));
}

Status Store::loadKind(std::string_view kind, std::vector<std::string>& list, RowStates& states,
                       DropLocked dropLocked) {
  auto select = Statement::prepare(db_.get(), "SELECT id, position, data FROM items WHERE kind = ?1 ORDER BY position");
  if (!select) return std::move(select).error();
  select->bind(1, kind);
  while (true) {
    auto row = select->step();
    if (!row) return std::move(row).error();
    if (!*row) return {};
    std::string id(select->text(0));
    int64_t position = select->integer(1);
    auto opened = openSecrets(vault_, kind, id, select->text(2), dropLocked);
    if (!opened) {
      if (opened.error().is(kLocked)) return std::move(opened).error();
      return wrapError("read the row " + std::string(kind) + "/" + id, std::move(opened).error());
    }
    // A row whose secret was dropped is not recorded, so the next save
    // replaces the sealed value that no longer opens.
    if (!opened->dropped) states[{std::string(kind), id}] = RowState{sha256(opened->text), position};
    list.push_back(std::move(opened->text));
  }
}

Result<Workspace> Store::Load(DropLocked dropLocked) {
  std::lock_guard lock(mu_);
  if (!db_) return plainError("the workspace store is closed");
  Workspace workspace;
  workspace.meta = "null";
  RowStates states;
  for (size_t k = 0; k < kKinds.size(); ++k)
    if (auto loaded = loadKind(kKinds[k], workspace.lists[k], states, dropLocked); !loaded)
      return std::move(loaded).error();

  auto meta = Statement::prepare(db_.get(), "SELECT data FROM meta WHERE key = 'state'");
  if (!meta) return std::move(meta).error();
  auto row = meta->step();
  if (!row) return std::move(row).error();
  if (*row) workspace.meta = std::string(meta->text(0));

  saved_ = std::move(states);
  return workspace;
}

Status Store::saveRow(Transaction& transaction, std::string_view kind, int64_t position, std::string_view text,
                      RowStates& states) {
  if (text.size() > kMaxDocumentBytes)
    return plainError("a row in " + std::string(kind) + " is larger than " +
                      std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MB");
  auto document = json::parse(text);
  if (!document) return wrapError("a row in " + std::string(kind) + " is not valid JSON", std::move(document).error());
  const json::Value* idMember = document->find("id");
  if (!idMember || !idMember->isString() || idMember->asString().empty()) return plainError(noId(kind));
  std::string id = idMember->asString();

  std::string canonical = encode(*document);
  Digest digest = sha256(canonical);
  RowKey key{std::string(kind), id};
  states[key] = RowState{digest, position};

  auto known = saved_->find(key);
  if (known != saved_->end() && known->second.hash == digest) {
    if (known->second.position == position) return {};
    transaction.move.reset();
    return transaction.move.bind(1, position).bind(2, kind).bind(3, id).run();
  }
  if (auto sealed = sealSecrets(vault_, kind, id, *document); !sealed) return sealed;
  std::string data = encode(*document);
  transaction.write.reset();
  return transaction.write.bind(1, kind).bind(2, id).bind(3, position).bind(4, data).run();
}

Status Store::deleteMissing(const RowStates& states) {
  auto select = Statement::prepare(db_.get(), "SELECT kind, id FROM items");
  if (!select) return std::move(select).error();
  std::vector<RowKey> missing;
  while (true) {
    auto row = select->step();
    if (!row) return std::move(row).error();
    if (!*row) break;
    RowKey key{std::string(select->text(0)), std::string(select->text(1))};
    if (!states.contains(key)) missing.push_back(std::move(key));
  }
  if (missing.empty()) return {};
  auto remove = Statement::prepare(db_.get(), "DELETE FROM items WHERE kind = ?1 AND id = ?2");
  if (!remove) return std::move(remove).error();
  for (const auto& [kind, id] : missing) {
    remove->reset();
    if (auto removed = remove->bind(1, kind).bind(2, id).run(); !removed) return removed;
  }
  return {};
}

Status Store::saveInTransaction(const Workspace& workspace, RowStates& states) {
  auto move = Statement::prepare(db_.get(), "UPDATE items SET position = ?1 WHERE kind = ?2 AND id = ?3");
  if (!move) return std::move(move).error();
  auto write = Statement::prepare(db_.get(),
                                  "INSERT INTO items (kind, id, position, data) VALUES (?1, ?2, ?3, ?4) "
                                  "ON CONFLICT (kind, id) DO UPDATE SET position = excluded.position, "
                                  "data = excluded.data");
  if (!write) return std::move(write).error();
  Transaction transaction{std::move(move).value(), std::move(write).value()};

  for (size_t k = 0; k < kKinds.size(); ++k) {
    const auto& list = workspace.lists[k];
    for (size_t position = 0; position < list.size(); ++position)
      if (auto saved = saveRow(transaction, kKinds[k], static_cast<int64_t>(position), list[position], states); !saved)
        return saved;
  }
  if (auto deleted = deleteMissing(states); !deleted) return deleted;
  if (workspace.meta.empty()) return {};
  auto meta = Statement::prepare(
      db_.get(),
      "INSERT INTO meta (key, data) VALUES ('state', ?1) ON CONFLICT (key) DO UPDATE SET data = excluded.data");
  if (!meta) return std::move(meta).error();
  return meta->bind(1, workspace.meta).run();
}

Status Store::Save(const Workspace& workspace) {
  std::lock_guard lock(mu_);
  if (!saved_ || !db_) return plainError("the workspace is not loaded");
  if (auto begun = execute(db_.get(), "BEGIN IMMEDIATE"); !begun) return begun;
  RowStates states;
  Status outcome = saveInTransaction(workspace, states);
  if (outcome) outcome = execute(db_.get(), "COMMIT");
  if (!outcome) {
    // Nothing of a failed save stays; the error reported is the first one.
    if (!sqlite3_get_autocommit(db_.get())) (void)execute(db_.get(), "ROLLBACK");
    return outcome;
  }
  saved_ = std::move(states);
  return {};
}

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
