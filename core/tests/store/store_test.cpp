/*
 * Drives the row store against a real SQLite file and checks which rows a save writes, what a
 * later load returns and what a refused call leaves behind. The usual path is openAndLoad, because
 * Save is refused before a load, then a Workspace holding one list of JSON documents per kind,
 * then Save, and then reopen to read the file back or rows to see what is stored.
 * saveCountingChanges turns how little was written into a number; an empty meta means not sent, so
 * such counts cover item rows alone. The fixture's dir_, store_ and vault_ are shared state, and
 * tests that need another way of opening call Store::Open on the same folder and vault themselves.
 */
#include <sys/stat.h>

#include <random>

#include "json/parse.h"
#include "store_fixture.h"

namespace zembra::store {
namespace {

using RowStoreTest = StoreFixture;

// Indexes into Workspace::lists. They must follow the store's own order of kinds, since a
// document's kind is given by the list it sits in: index 2 is stored as "requests" and index 3 as
// "environments".
constexpr size_t kCollections = 0, kFolders = 1, kRequests = 2, kEnvironments = 3, kHistory = 4, kTabs = 5;

// The keys are in sorted order without spaces, so the text is already canonical and a loaded
// document can be compared with request(n) directly. With no name the id is used: request(2) gives
// {"id":"req2","name":"req2","sortKey":"a"}.
std::string request(int n, std::string_view name = "") {
  std::string id = "req" + std::to_string(n);
  return R"({"id":")" + id + R"(","name":")" + std::string(name.empty() ? id : name) + R"(","sortKey":"a"})";
}

// Gives ids req0 to req(count-1) in order, so a document's index is also its expected position.
// The other lists stay empty, which a save takes as "delete what is stored there", and meta is
// left unsent.
Workspace requests(int count) {
  Workspace workspace;
  for (int n = 0; n < count; ++n) workspace.lists[kRequests].push_back(request(n));
  return workspace;
}

TEST_F(RowStoreTest, AFreshFolderLoadsAsSixEmptyListsAndNullMeta) {
  // Neither level exists yet, so opening has to create both, and the mode of the outer one is
  // checked as well as that of the data folder itself.
  dir_ = root_ / "nested" / "data";
  Workspace loaded = openAndLoad();
  for (const auto& list : loaded.lists) EXPECT_TRUE(list.empty());
  EXPECT_EQ(loaded.meta, "null");

  // The word struct is needed because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(::stat(dir_.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: owner
  // only, for both folders and for the database file.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root_ / "nested").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir_ / "workspace.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  sqlite3_stmt* pragma = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store_->database(), "PRAGMA journal_mode", -1, &pragma, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(pragma), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0)), "wal");
  // The text from sqlite3_column_text belongs to the statement, so it is compared before this
  // call. Finalizing also frees the handle for the next prepare and keeps no statement open on the
  // store's connection.
  sqlite3_finalize(pragma);
  ASSERT_EQ(sqlite3_prepare_v2(store_->database(), "PRAGMA user_version", -1, &pragma, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(pragma), SQLITE_ROW);
  // Version 1 is what this store writes; the test with a newer version sets 2 to be refused.
  EXPECT_EQ(sqlite3_column_int(pragma, 0), 1);
  sqlite3_finalize(pragma);
}

// The input differs from canonical form in spacing and key order, and the ids run against list
// order (fld2 before fld1, r9 before r1), so a load that sorted by id would fail.
TEST_F(RowStoreTest, DocumentsComeBackCanonicalInTheirOrder) {
  openAndLoad();
  Workspace workspace;
  workspace.lists[kCollections] = {R"({ "name" : "C", "id" : "col1" })"};
  workspace.lists[kFolders] = {R"({"id":"fld2"})", R"({"id":"fld1"})"};
  // Numbers have to keep their spelling. Read as a double, 12345678901234567890 would lose digits,
  // and 1.50, 1E+2 and -0.0 could come back written differently.
  workspace.lists[kRequests] = {
      R"({"z":1.50,"big":12345678901234567890,"id":"r9","exp":1E+2,"neg":-0.0})",
      R"({"id":"r1","body":"<a href=\"x\">&amp;</a>","nested":{"b":[3,{"y":1,"x":2}],"a":null}})",
  };
  workspace.lists[kEnvironments] = {R"({"id":"env1","variables":[]})"};
  workspace.lists[kHistory] = {R"({"id":"his1","é":1,"z":2,"Z":3})"};
  workspace.lists[kTabs] = {R"({"id":"tab1","draft":{}})"};
  workspace.meta = R"({ "activeTab" : "tab1" })";
  ASSERT_TRUE(store_->Save(workspace).ok());

  Workspace loaded = reopen();
  EXPECT_EQ(loaded.lists[kCollections], (std::vector<std::string>{R"({"id":"col1","name":"C"})"}));
  EXPECT_EQ(loaded.lists[kFolders], (std::vector<std::string>{R"({"id":"fld2"})", R"({"id":"fld1"})"}));
  // Keys are sorted at each depth, while arrays keep their order: "b" still starts with 3, and the
  // object after it turns from y, x to x, y.
  EXPECT_EQ(loaded.lists[kRequests],
            (std::vector<std::string>{
                R"({"big":12345678901234567890,"exp":1E+2,"id":"r9","neg":-0.0,"z":1.50})",
                R"({"body":"<a href=\"x\">&amp;</a>","id":"r1","nested":{"a":null,"b":[3,{"x":2,"y":1}]}})"}));
  EXPECT_EQ(loaded.lists[kEnvironments], (std::vector<std::string>{R"({"id":"env1","variables":[]})"}));
  // Keys sort by byte value and not by alphabet: Z (0x5A), i, z (0x7A), then é, whose UTF-8 form
  // starts with 0xC3.
  EXPECT_EQ(loaded.lists[kHistory], (std::vector<std::string>{R"({"Z":3,"id":"his1","z":2,"é":1})"}));
  EXPECT_EQ(loaded.lists[kTabs], (std::vector<std::string>{R"({"draft":{},"id":"tab1"})"}));
  EXPECT_EQ(loaded.meta, R"({ "activeTab" : "tab1" })");  // verbatim, not canonical
}

// Change detection: unchanged, moved, edited and removed documents.
TEST_F(RowStoreTest, AnUnchangedSaveWritesNoRow) {
  openAndLoad();
  Workspace workspace = requests(4);
  workspace.lists[kEnvironments] = {R"({"id":"env1","variables":[{"key":"k","value":"v","secret":true}]})"};
  // Four requests and one environment are inserted; meta is empty and adds nothing to the count.
  EXPECT_EQ(saveCountingChanges(workspace), 5);
  StoredRows before = rows();

  // The same content in another key order and spacing is the same document.
  workspace.lists[kRequests][0] = R"({ "sortKey" : "a" , "name" : "req0", "id" : "req0" })";
  EXPECT_EQ(saveCountingChanges(workspace), 0);
  EXPECT_EQ(rows(), before);

  // After a new load (a new process), still nothing to write.
  Workspace loaded = reopen();
  // A load reports missing meta as the text "null", which is not empty and would count as sent.
  // Clearing it keeps the count to item rows.
  loaded.meta.clear();
  EXPECT_EQ(saveCountingChanges(loaded), 0);
  EXPECT_EQ(rows(), before);

  // Only the meta row when meta is sent.
  loaded.meta = R"({"activeTab":null})";
  EXPECT_EQ(saveCountingChanges(loaded), 1);
  EXPECT_EQ(rows(), before);
}

TEST_F(RowStoreTest, AMoveWritesOnlyPositions) {
  openAndLoad();
  Workspace workspace = requests(5);
  ASSERT_TRUE(store_->Save(workspace).ok());
  StoredRows before = rows();

  // Rotates the first three around index 2: req0, req1, req2 becomes req2, req0, req1. Only those
  // three positions change, hence three writes below, while req3 and req4 stay at 3 and 4.
  std::rotate(workspace.lists[kRequests].begin(), workspace.lists[kRequests].begin() + 2,
              workspace.lists[kRequests].begin() + 3);  // the third becomes the first
  EXPECT_EQ(saveCountingChanges(workspace), 3);
  StoredRows after = rows();
  // Looking up a missing key with [] adds an empty row, so a row lost by the move shows up as a
  // failed comparison.
  for (const auto& [key, row] : before) EXPECT_EQ(after[key].data, row.data) << key.second;
  auto positionOf = [&](const char* id) { return after[{"requests", id}].position; };
  EXPECT_EQ(positionOf("req2"), 0);
  EXPECT_EQ(positionOf("req0"), 1);
  EXPECT_EQ(positionOf("req1"), 2);
  EXPECT_EQ(positionOf("req3"), 3);

  Workspace loaded = reopen();
  EXPECT_EQ(loaded.lists[kRequests][0], request(2));
}

TEST_F(RowStoreTest, AOneFieldChangeRewritesOnlyThatRow) {
  openAndLoad();
  Workspace workspace = requests(3);
  // The keys are already sorted, and the bearer token makes this a row with a sealed part.
  workspace.lists[kRequests][1] = R"({"auth":{"token":"t0k3n","type":"bearer"},"id":"req1","name":"old"})";
  ASSERT_TRUE(store_->Save(workspace).ok());
  StoredRows before = rows();

  workspace.lists[kRequests][1] = R"({"auth":{"token":"t0k3n","type":"bearer"},"id":"req1","name":"new"})";
  EXPECT_EQ(saveCountingChanges(workspace), 1);
  StoredRows after = rows();
  std::pair<std::string, std::string> changed("requests", "req1");
  for (const auto& [key, row] : before) {
    if (key == changed) continue;
    EXPECT_EQ(after[key], row) << key.second;
  }
  EXPECT_NE(after[changed].data, before[changed].data);
  // Fields that are not secret stay readable in the stored text, in canonical form without spaces.
  EXPECT_NE(after[changed].data.find(R"("name":"new")"), std::string::npos);
  // Resealed afresh: the envelope differs although the secret did not change.
  auto envelope = [](const std::string& data) { return data.substr(data.find("$sealed")); };
  EXPECT_NE(envelope(after[changed].data), envelope(before[changed].data));
}

// A snapshot is the whole truth for its lists: a document that is missing from its list is
// removed, and an empty list removes all rows of that kind.
TEST_F(RowStoreTest, DocumentsAbsentFromTheirListAreDeleted) {
  openAndLoad();
  Workspace workspace = requests(2);
  workspace.lists[kFolders] = {R"({"id":"f1"})", R"({"id":"f2"})"};
  workspace.lists[kEnvironments] = {R"({"id":"e1"})", R"({"id":"e2"})"};
  workspace.lists[kTabs] = {R"({"id":"t1"})"};
  ASSERT_TRUE(store_->Save(workspace).ok());

  workspace.lists[kEnvironments] = {R"({"id":"e2"})"};  // e1 removed, e2 moved
  workspace.lists[kFolders].clear();
  workspace.lists[kTabs].clear();
  EXPECT_EQ(saveCountingChanges(workspace), 5);  // four deletions and e2's new position
  Workspace loaded = reopen();
  EXPECT_TRUE(loaded.lists[kFolders].empty());
  EXPECT_TRUE(loaded.lists[kTabs].empty());
  EXPECT_EQ(loaded.lists[kEnvironments], (std::vector<std::string>{R"({"id":"e2"})"}));
  EXPECT_EQ(loaded.lists[kRequests].size(), 2u);
}

// Meta has two special values that must not be mixed up: an empty string means keep what is
// stored, while the text "null" is a value that replaces it. The double space in the sample shows
// that the text is not reformatted.
TEST_F(RowStoreTest, MetaIsKeptWhenNotSentAndStoredVerbatimWhenSent) {
  openAndLoad();
  Workspace workspace;
  workspace.meta = R"({"selectedEnvironment":"e1",  "seeded":true})";
  ASSERT_TRUE(store_->Save(workspace).ok());
  workspace.meta.clear();  // not sent
  ASSERT_TRUE(store_->Save(workspace).ok());
  EXPECT_EQ(reopen().meta, R"({"selectedEnvironment":"e1",  "seeded":true})");
  workspace.meta = "null";
  ASSERT_TRUE(store_->Save(workspace).ok());
  EXPECT_EQ(reopen().meta, "null");
}

TEST_F(RowStoreTest, SaveBeforeLoadIsRefusedAndWritesNothing) {
  // Opened by hand because openAndLoad would also load, and this test needs a store that is open
  // but not loaded.
  auto opened = Store::Open(dir_.string(), *vault_);
  ASSERT_TRUE(opened.ok());
  store_ = std::move(opened).value();
  Workspace workspace = requests(1);
  workspace.meta = "{}";
  // The counter runs for the whole life of the connection and may already include writes made
  // while opening, so the baseline is taken after Open.
  int before = sqlite3_total_changes(store_->database());
  auto saved = store_->Save(workspace);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "the workspace is not loaded");
  EXPECT_EQ(sqlite3_total_changes(store_->database()), before);
  EXPECT_TRUE(rows().empty());
}

TEST_F(RowStoreTest, ARowOfAnUnknownKindIsNotLoadedAndGoesAtTheNextSave) {
  openAndLoad();
  ASSERT_TRUE(store_->Save(requests(1)).ok());
  // Plain SQL is used because a Workspace has no list for this kind. The values are kind, id,
  // position and data.
  execute("INSERT INTO items VALUES ('widgets', 'w1', 0, '{\"id\":\"w1\"}')");
  Workspace loaded = reopen();
  loaded.meta.clear();
  for (size_t k = 0; k < kKinds.size(); ++k)
    for (const auto& document : loaded.lists[k]) EXPECT_EQ(document.find("w1"), std::string::npos);
  // The one change is the deletion of the widgets row: req0 is the same as stored, and meta is not
  // sent.
  EXPECT_EQ(saveCountingChanges(loaded), 1);
  EXPECT_EQ(rows().size(), 1u);
}

// A save that fails part-way leaves storage exactly as it was.
TEST_F(RowStoreTest, ABadDocumentFailsTheWholeSave) {
  // Ten thousand nested arrays go past the parser's depth limit, so this must come back as an
  // error and not exhaust the stack.
  std::string deep = std::string(10000, '[') + std::string(10000, ']');
  struct Case {
    const char* what;
    std::string document;
    // Matched as a prefix, so that the parser may add detail after it.
    std::string error;
  } cases[] = {
      {"a number as id", R"({"id":42})", "a row in requests has no id"},
      {"an empty id", R"({"id":""})", "a row in requests has no id"},
      {"no id", R"({"name":"x"})", "a row in requests has no id"},
      {"null as id", R"({"id":null})", "a row in requests has no id"},
      {"not an object", R"(["req9"])", "a row in requests has no id"},
      {"a string", R"("req9")", "a row in requests has no id"},
      {"invalid JSON", R"({"id":"req9",)", "a row in requests is not valid JSON: invalid JSON"},
      {"deep nesting", R"({"id":"req9","x":)" + deep + "}",
       "a row in requests is not valid JSON: invalid JSON: nested"},
      {"an id the snapshot holds already", request(0), "two rows in requests have the id req0"},
  };
  openAndLoad();
  Workspace good = requests(5);
  good.lists[kEnvironments] = {R"({"id":"e1"})"};
  good.meta = R"({"v":1})";
  ASSERT_TRUE(store_->Save(good).ok());
  StoredRows before = rows();

  for (const auto& c : cases) {
    Workspace bad = requests(5);
    // The bad document sits behind a rewrite, an insert and a move, so a save that wrote as it
    // went would already have changed rows. For the last case this entry also supplies the first
    // req0: the texts differ, and the repeat is found by id.
    bad.lists[kRequests][0] = request(0, "renamed");  // would be rewritten
    bad.lists[kRequests][1] = request(7);             // would be inserted
    std::swap(bad.lists[kRequests][2], bad.lists[kRequests][4]);
    bad.lists[kRequests][3] = c.document;  // the fourth fails
    bad.meta = R"({"v":2})";
    auto saved = store_->Save(bad);
    ASSERT_FALSE(saved.ok()) << c.what;
    EXPECT_TRUE(saved.error().message.starts_with(c.error)) << c.what << ": " << saved.error().message;
    EXPECT_EQ(rows(), before) << c.what;
  }
  // The map was not touched: a corrected save writes everything that differs.
  Workspace corrected = requests(5);
  corrected.lists[kRequests][0] = request(0, "renamed");
  corrected.lists[kEnvironments] = {R"({"id":"e1"})"};
  // Only the renamed req0 differs from storage. Had a failed save recorded the new name as already
  // stored, this count would be 0 and the change would be lost.
  EXPECT_EQ(saveCountingChanges(corrected), 1);
  Workspace loaded = reopen();
  EXPECT_EQ(loaded.lists[kRequests][0], request(0, "renamed"));
  EXPECT_EQ(loaded.meta, R"({"v":1})");
}

// JSON.stringify writes a lone surrogate as an escape, and imported files can
// hold one: it is read as U+FFFD and never fails a save.
TEST_F(RowStoreTest, ALoneSurrogateNeverFailsASave) {
  openAndLoad();
  Workspace workspace = requests(2);
  // In a raw string the escape reaches the JSON parser as six characters. This one is a high
  // surrogate with nothing after it.
  workspace.lists[kRequests][0] = R"({"id":"req0","name":"\ud800"})";
  workspace.lists[kRequests][1] = R"({"id":"req1","body":{"content":"a\udc00b \ud83d\ude00"}})";
  auto saved = store_->Save(workspace);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  Workspace loaded = reopen();
  EXPECT_EQ(loaded.lists[kRequests][0], "{\"id\":\"req0\",\"name\":\"\xef\xbf\xbd\"}");
  // The literal is split before the b because a hex escape takes as many hex digits as follow, and
  // b is one of them.
  EXPECT_EQ(loaded.lists[kRequests][1],
            "{\"body\":{\"content\":\"a\xef\xbf\xbd"
            "b \xf0\x9f\x98\x80\"},\"id\":\"req1\"}");
}

// A request whose canonical text is `size` bytes, with a bearer token that
// sealing makes longer.
std::string requestOfSize(const std::string& id, size_t size, std::string_view name) {
  // Keys run auth, body, id, name, so the text is already canonical and its length is exactly what
  // the store measures. The size must be at least that of head and tail together, as the
  // subtraction below is unsigned.
  std::string head = R"({"auth":{"token":"s3cr3t-t0k3n","type":"bearer"},"body":")";
  std::string tail = R"(","id":")" + id + R"(","name":")" + std::string(name) + R"("})";
  return head + std::string(size - head.size() - tail.size(), 'b') + tail;
}

// One limit, measured the same way on both sides: what Save stores, Load
// reads, however much sealing added. A document over it is the only thing a
// save leaves out, with an answer that names it.
TEST_F(RowStoreTest, TheSizeLimitPair) {
  openAndLoad();
  constexpr size_t kLimit = 16 * 1024 * 1024;
  Workspace workspace = requests(3);
  // Ten bytes under the limit in canonical form. The limit applies to this text and not to the
  // sealed row, which is allowed to be longer.
  workspace.lists[kRequests].push_back(requestOfSize("big", kLimit - 10, "Big"));
  workspace.meta = R"({"v":1})";
  ASSERT_TRUE(store_->Save(workspace).ok());
  EXPECT_GT(storedData("requests", "big").size(), kLimit);  // sealed, it grew past the limit
  Workspace loaded = reopen();
  ASSERT_EQ(loaded.lists[kRequests].size(), 4u);
  EXPECT_EQ(loaded.lists[kRequests][3], workspace.lists[kRequests][3]);
  std::string earlier = storedData("requests", "big");

  // Just over: every other change is stored, the big one's row stays as it was.
  Workspace next = requests(3);
  next.lists[kRequests][0] = request(0, "renamed");
  next.lists[kRequests][2] = request(7);  // req2 goes, req7 comes
  next.lists[kRequests].push_back(requestOfSize("big", kLimit + 1, "Big"));
  next.lists[kRequests].push_back(requestOfSize("huge", kLimit + 5, "Huge"));  // never stored
  next.meta = R"({"v":2})";
  // The first attempt stores all that fits. The second has nothing new to write and must still
  // give the same error, or the user would take the document for saved.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto saved = store_->Save(next);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, "document_too_large");
    // Two documents are too large, yet the answer names just the first one in the list.
    EXPECT_EQ(saved.error().message,
              "\u201c"
              "Big\u201d is larger than 16 MB and cannot be saved.");
    EXPECT_EQ(storedData("requests", "big"), earlier) << attempt;
  }
  StoredRows after = rows();
  // The save returns an error, but its deletions are applied along with the rename, the insert and
  // the new meta.
  EXPECT_FALSE(after.contains({"requests", "req2"}));
  EXPECT_FALSE(after.contains({"requests", "huge"}));
  loaded = reopen();
  EXPECT_EQ(loaded.lists[kRequests],
            (std::vector<std::string>{request(0, "renamed"), request(1), request(7), workspace.lists[kRequests][3]}));
  EXPECT_EQ(loaded.meta, R"({"v":2})");

  // Names as a user sees them, cut to a sentence's length.
  loaded.lists[kRequests][0] = requestOfSize("req0", kLimit + 1, std::string(100, 'n'));
  // A history entry has no name, so the message is built from its snapshot's method and URL. The
  // body alone fills the limit, and the fields around it push the document over.
  loaded.lists[kHistory] = {R"({"id":"his1","snapshot":{"method":"GET","url":"http://x/","body":")" +
                            std::string(kLimit, 'h') + R"("}})"};
  auto named = store_->Save(loaded);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message,
            "\u201c" + std::string(60, 'n') + "\u2026\u201d is larger than 16 MB and cannot be saved.");
  // With the request back to a normal size, the history entry is the one left to be named.
  loaded.lists[kRequests][0] = request(0);
  named = store_->Save(loaded);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message, "\u201cGET http://x/\u201d is larger than 16 MB and cannot be saved.");
}

// Whatever sequence of saves comes, what the store believes each row holds
// is what the file holds: its content (secrets opened) and its position.
TEST_F(RowStoreTest, TheRowRecordStaysTrueToTheFile) {
  openAndLoad();
  std::mt19937 random(std::random_device{}());
  SCOPED_TRACE("seed-free random sequence");
  // Gives 0 to n-1, so n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 150; ++round) {
    Workspace workspace;
    // Up to five documents share five ids, so repeated ids come up often, and a count of 0 gives
    // an empty snapshot that deletes all rows.
    int count = pick(6);
    for (int i = 0; i < count; ++i) {
      int id = pick(5);
      std::string name = "n" + std::to_string(pick(3));
      std::string token = pick(2) ? R"(,"auth":{"type":"bearer","token":"t)" + std::to_string(pick(3)) + R"("})" : "";
      // The same id may land in both lists. That is not a repeat, because rows are told apart by
      // kind and id together.
      workspace.lists[pick(2) ? kRequests : kEnvironments].push_back(R"({"id":"d)" + std::to_string(id) +
                                                                     R"(","name":")" + name + "\"" + token + "}");
    }
    auto saved = store_->Save(workspace);
    bool repeats = false;
    for (const auto& list : workspace.lists)
      for (size_t a = 0; a < list.size(); ++a)
        for (size_t b = a + 1; b < list.size(); ++b)
          repeats = repeats || list[a].substr(0, 12) == list[b].substr(0, 12);
    // Twelve characters reach just past the id, as in {"id":"d3"," and that works because the ids
    // have a single digit. A refused save is not skipped: the checks below then confirm that
    // record and file both still hold the previous state.
    EXPECT_EQ(saved.ok(), !repeats) << round << ": " << (saved ? "" : saved.error().message);

    const auto& known = *store_->knownRows();
    StoredRows stored = rows();
    // Equal sizes, together with finding each stored key in the record, mean that both hold the
    // same set of rows.
    EXPECT_EQ(known.size(), stored.size()) << round;
    for (const auto& [key, row] : stored) {
      auto opened = openSecrets(*vault_, key.first, key.second, row.data, DropLocked::No);
      ASSERT_TRUE(opened.ok()) << opened.error().message;
      auto entry = known.find(key);
      ASSERT_NE(entry, known.end()) << round << ": " << key.second;
      // The record hashes the canonical text with its secrets opened, so the stored data must be
      // opened before it can be compared.
      EXPECT_EQ(entry->second.hash, sha256(opened->text)) << round << ": " << key.second;
      EXPECT_EQ(entry->second.position, row.position) << round << ": " << key.second;
    }
  }
}

// History read apart: a Save made before it was read keeps every stored
// entry untouched and still known, so the save after LoadHistory that holds
// the same entries writes nothing; LoadHistory opens secrets the way the last
// Load did.
TEST_F(RowStoreTest, HistoryReadApartIsKeptByASaveWithoutIt) {
  openAndLoad();
  Workspace workspace = requests(2);
  workspace.lists[kHistory] = {R"({"id":"his1","snapshot":{"auth":{"token":"tok-1","type":"bearer"}}})",
                               R"({"id":"his2"})"};
  ASSERT_EQ(saveCountingChanges(workspace), 4);
  StoredRows before = rows();

  // Closed and opened by hand, because this test needs a load that leaves history apart.
  ASSERT_TRUE(store_->Close().ok());
  store_.reset();
  auto opened = Store::Open(dir_.string(), *vault_);
  ASSERT_TRUE(opened.ok());
  store_ = std::move(opened).value();
  auto loaded = store_->Load(DropLocked::No, Store::History::Apart);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->historyApart);
  EXPECT_TRUE(loaded->lists[kHistory].empty());
  EXPECT_EQ(loaded->lists[kRequests].size(), 2u);

  // The page's record without a history member: requests change, history stays.
  auto record = json::parse(R"({"requests":[{"id":"req0","name":"renamed","sortKey":"a"},{"id":"req1","name":"req1",)"
                            R"("sortKey":"a"}]})");
  auto snapshot = snapshotFromJson(*record);
  ASSERT_TRUE(snapshot.ok());
  int changes = sqlite3_total_changes(store_->database());
  ASSERT_TRUE(store_->Save(*snapshot).ok());
  // Only the rename of req0 is written. A snapshot without a history member must not be taken for
  // one with an empty list, which would delete both entries.
  EXPECT_EQ(sqlite3_total_changes(store_->database()) - changes, 1);
  StoredRows after = rows();
  for (const auto& [key, row] : before)
    if (key.first == "history") {
      EXPECT_EQ(after.at(key).data, row.data) << key.second;
    }

  auto history = store_->LoadHistory();
  ASSERT_TRUE(history.ok()) << history.error().message;
  // The entries were given in canonical form, so opened text equals what was first saved, token
  // included.
  EXPECT_EQ(*history, workspace.lists[kHistory]);
  workspace.lists[kRequests][0] = R"({"id":"req0","name":"renamed","sortKey":"a"})";
  // The full snapshot now includes history and matches storage. If the earlier save had dropped
  // the history rows from the record, they would be written again here.
  EXPECT_EQ(saveCountingChanges(workspace), 0);
  EXPECT_EQ(store_->knownRows()->size(), 4u);
}

// The case that lost a save: the same id twice is refused, writing nothing,
// and the save after it is stored.
TEST_F(RowStoreTest, ARepeatedIdIsRefusedAndLosesNoLaterSave) {
  openAndLoad();
  const std::string v1 = R"({"id":"e1","v":1})", v2 = R"({"id":"e1","v":2})";
  Workspace twice;
  twice.lists[kEnvironments] = {v1, v2};
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto saved = store_->Save(twice);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "two rows in environments have the id e1");
    EXPECT_TRUE(rows().empty());
  }
  Workspace once;
  once.lists[kEnvironments] = {v2};
  // Were the refused v2 recorded as stored, this save would find nothing to write and the
  // environment would be lost.
  ASSERT_TRUE(store_->Save(once).ok());
  EXPECT_EQ(reopen().lists[kEnvironments], std::vector<std::string>{v2});
}

TEST_F(RowStoreTest, AWorkspaceOfANewerVersionIsRefusedUntouched) {
  fs::create_directories(dir_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "workspace.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE future (x); PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Read after closing, so the file is complete. The byte comparison below also rules out a switch
  // to WAL mode before the version check, since that rewrites part of the header.
  std::string bytes = readFile(dir_ / "workspace.db");

  auto opened = Store::Open(dir_.string(), *vault_);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "this workspace was saved by a newer version of Zembra. Update the app to open it");
  EXPECT_EQ(readFile(dir_ / "workspace.db"), bytes);
}

// A damaged file is reported in SQLite's words and never overwritten.
TEST_F(RowStoreTest, ADamagedDatabaseFileIsReportedAndLeftAlone) {
  openAndLoad();
  Workspace workspace = requests(200);
  ASSERT_TRUE(store_->Save(workspace).ok());
  // Closing the last connection moves the write-ahead log into the main file, so the bytes read
  // next hold the whole database.
  ASSERT_TRUE(store_->Close().ok());
  store_.reset();
  std::string valid = readFile(dir_ / "workspace.db");
  // More than two pages of 4096 bytes, so that the cut after the first page really loses data.
  ASSERT_GT(valid.size(), 8192u);

  std::string garbage(valid.size(), '\0');
  // A fixed pattern gives the same bytes on each run. It starts with a zero byte, so it cannot
  // pass for the SQLite file signature.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a database", garbage},
      {"cut after the first page", valid.substr(0, 4096)},
      {"cut inside the header", valid.substr(0, 50)},
  };
  for (const auto& c : cases) {
    // A log left from the case before could be replayed over the damaged file. Removing a file
    // that does not exist is no error.
    fs::remove(dir_ / "workspace.db-wal");
    fs::remove(dir_ / "workspace.db-shm");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the store opens the file.
    std::ofstream(dir_ / "workspace.db", std::ios::binary | std::ios::trunc) << c.bytes;
    auto opened = Store::Open(dir_.string(), *vault_);
    std::string error;
    // Damage may be noticed on opening or not until rows are read, so an error from either step
    // counts.
    if (!opened) {
      error = opened.error().message;
    } else {
      auto loaded = (*opened)->Load(DropLocked::No);
      error = loaded ? "" : loaded.error().message;
      (void)(*opened)->Close();
    }
    EXPECT_NE(error, "") << c.what;
    EXPECT_EQ(readFile(dir_ / "workspace.db"), c.bytes) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace zembra::store
