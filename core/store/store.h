// The row store: the workspace in one SQLite file, one row per document keyed
// by kind and id, and the interface's state document on its own. A save
// writes only the rows whose content or position changed, in one transaction.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

// The most a document may hold, measured on its canonical text with its
// secrets in plain text: the same measure whether it is saved or loaded.
inline constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
// The code of a Save that stored everything but a document over that size.
inline constexpr const char* kDocumentTooLarge = "document_too_large";

class Store {
 public:
  using RowKey = std::pair<std::string, std::string>;  // kind, id
  struct RowState {
    Digest hash;
    int64_t position;
  };
  using RowStates = std::map<RowKey, RowState>;

  // Creates the folder (rwx------) and the file (rw-------) when missing, and
  // writes nothing to a database that needs no change. A database file left
  // empty or a log with damaged frames is copied aside first (Load then says
  // so through Workspace::damaged).
  static Result<std::unique_ptr<Store>> Open(const std::string& dir, vault::Vault& vault);

  // A failed Load forgets what the store knew, so no Save can follow it.
  // With History::Apart the history is not read (LoadHistory reads it).
  enum class History { WithTheRest, Apart };
  Result<Workspace> Load(DropLocked dropLocked, History history = History::WithTheRest);
  // The stored history, opened by the rule of the last Load; refused with
  // "the workspace is not loaded" before a Load has succeeded.
  Result<std::vector<std::string>> LoadHistory();
  // Refused with "the workspace is not loaded" until a Load has succeeded, and
  // with nothing written when the snapshot repeats a kind and id. A document
  // over kMaxDocumentBytes keeps its stored row while every other change is
  // saved, and the answer is a kDocumentTooLarge error that names it.
  Status Save(const Workspace& workspace);
  // The same from documents already parsed (the bridge's record).
  Status Save(const Snapshot& snapshot);
  Status Close();

  // The cookie jar, one row per cookie keyed by its domain, path and name:
  // its JSON text with the value in plain text here, sealed in the file.
  struct CookieRow {
    std::string key;
    std::string text;
  };
  Result<std::vector<CookieRow>> LoadCookies(DropLocked dropLocked);
  // Writes the rows that changed since the last load or save of the jar, and
  // deletes those no longer in it, in one transaction.
  Status SaveCookies(const std::vector<CookieRow>& rows);

  // For tests and benchmarks: the connection, to count what a save wrote, and
  // what the store believes each row holds.
  sqlite3* database() { return db_.get(); }
  const std::optional<RowStates>& knownRows() const { return saved_; }

 private:
  struct Run;

  Store(DatabaseHandle db, vault::Vault& vault, bool damaged) : db_(std::move(db)), vault_(vault), damaged_(damaged) {}

  Status loadKind(std::string_view kind, std::vector<std::string>& list, RowStates& states, DropLocked dropLocked);
  Status saveRow(Run& run, std::string_view kind, int64_t position, std::string_view text);
  Status saveDocument(Run& run, std::string_view kind, int64_t position, const json::Value& document);
  Status deleteMissing(Run& run);
  Status saveInTransaction(const Workspace& workspace, Run& run);
  Status saveInTransaction(const Snapshot& snapshot, Run& run);
  // The rows of a kind the save leaves as they are: known as before, never deleted.
  void keepKind(Run& run, std::string_view kind);
  // The rows the snapshot left out deleted and the state document written.
  Status finishRows(Run& run, const std::string& meta);
  // A transaction around `rows`; what the store believes it holds changes only when it commits.
  Status saveWith(const std::function<Status(Run&)>& rows);
  // Whether the stored row under `key` leaves a secret readable in old pages
  // once it is rewritten with `sealed` sealed (or deleted, with none).
  Result<bool> rewriteLeavesSecret(Run& run, const RowKey& key, const std::vector<std::string>& sealed);
  // Empties the log so that no old page stays readable in it.
  void scrub();

  std::mutex mu_;  // held for the whole of Load, Save and Close
  DatabaseHandle db_;
  vault::Vault& vault_;
  bool damaged_;                              // found at Open; told by every Load
  std::optional<RowStates> saved_;            // absent until the first successful Load
  DropLocked lastDrop_ = DropLocked::No;      // the rule of the last Load, for LoadHistory
  bool scrubPending_ = false;                 // a scrub that did not complete is tried again after the next save
  std::map<std::string, Digest> cookieRows_;  // what the cookies table holds, by key
};

}  // namespace zembra::store
