// Storage faults: a full disk, a damaged state row, a damaged log and an
// emptied database file. None of them may lead to erasure, and damage that
// SQLite would read past in silence is told and kept aside.
#include "full_disk.h"
#include "store/damage.h"
#include "store_fixture.h"

namespace zembra::store {
namespace {

using StoreFaultTest = StoreFixture;
constexpr size_t kRequests = 2;

Workspace requests(int count, std::string_view tag = "") {
  Workspace workspace;
  for (int n = 0; n < count; ++n)
    workspace.lists[kRequests].push_back(R"({"id":"req)" + std::to_string(n) + R"(","name":"r)" + std::string(tag) +
                                         std::to_string(n) + R"("})");
  return workspace;
}

std::vector<fs::path> keptCopies(const fs::path& dir) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(entry.path());
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Opening writes nothing to a database that needs no change, so after a
// restart on a full disk the work still loads; saving fails and loses nothing.
class FullDiskTest : public StoreFixture {
 protected:
  FullDisk disk_;  // outlives the store, which TearDown closes
};

TEST_F(FullDiskTest, ADiskFullThenARestartStillLoads) {
  openAndLoad();
  ASSERT_TRUE(store_->Save(requests(3)).ok());
  ASSERT_TRUE(store_->Close().ok());
  store_.reset();

  disk_.fill(true);
  Workspace loaded = openAndLoad();
  EXPECT_EQ(loaded.lists[kRequests].size(), 3u);
  auto saved = store_->Save(requests(1));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "database or disk is full");
  EXPECT_EQ(store_->Load(DropLocked::No)->lists[kRequests].size(), 3u);

  disk_.fill(false);
  ASSERT_TRUE(store_->Save(requests(1)).ok());
  EXPECT_EQ(reopen().lists[kRequests].size(), 1u);
}

// A failed load makes the store forget what it read: the save that follows
// it (an interface with nothing loaded sends empty lists) deletes nothing.
TEST_F(StoreFaultTest, ACorruptStateRowFailsTheLoadAndNoSaveErasesAfterIt) {
  openAndLoad();
  Workspace workspace = requests(3);
  workspace.meta = R"({"activeTabId":null})";
  ASSERT_TRUE(store_->Save(workspace).ok());
  execute("UPDATE meta SET data = '{\"activeTabId\":' WHERE key = 'state'");
  StoredRows before = rows();

  auto loaded = store_->Load(DropLocked::No);
  ASSERT_FALSE(loaded.ok());
  EXPECT_TRUE(loaded.error().message.starts_with("read the saved state: invalid JSON")) << loaded.error().message;
  auto saved = store_->Save(Workspace{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "the workspace is not loaded");
  EXPECT_EQ(rows(), before);
}

// The log, copied while the store is open (as a crash leaves it), with one of
// its early frames damaged: SQLite would read the workspace of an earlier
// save. The load says so, and both files are kept as they were first.
TEST_F(StoreFaultTest, ADamagedLogFrameIsToldAndKept) {
  openAndLoad();
  for (int save = 0; save < 4; ++save) ASSERT_TRUE(store_->Save(requests(3, std::to_string(save))).ok());
  fs::path crashed = root_ / "crashed";
  fs::create_directories(crashed);
  for (const char* name : {"workspace.db", "workspace.db-wal", "development.secrets-key"})
    if (fs::exists(dir_ / name)) fs::copy_file(dir_ / name, crashed / name);
  std::string log = readFile(crashed / "workspace.db-wal");
  ASSERT_TRUE(fs::exists(crashed / "workspace.db-wal"));
  ASSERT_FALSE(logIsDamaged(log));

  // A torn tail, as a crash in the middle of a write leaves it, is no damage.
  EXPECT_FALSE(logIsDamaged(log.substr(0, log.size() - 100)));
  // A damaged header, or a damaged byte in the first frame's page, is.
  std::string badHeader = log, badFrame = log;
  badHeader[20] ^= 1;
  badFrame[32 + 24 + 100] ^= 1;
  EXPECT_TRUE(logIsDamaged(badHeader));
  EXPECT_TRUE(logIsDamaged(badFrame));

  std::ofstream(crashed / "workspace.db-wal", std::ios::binary | std::ios::trunc) << badFrame;
  std::string database = readFile(crashed / "workspace.db");
  (void)store_->Close();
  store_.reset();
  dir_ = crashed;
  Workspace loaded = openAndLoad();
  EXPECT_TRUE(loaded.damaged);
  std::vector<fs::path> kept = keptCopies(crashed);  // the log's copy sorts first
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].filename().string().starts_with("workspace.db-wal.damaged-"));
  EXPECT_TRUE(readFile(kept[0]) == badFrame);  // compared whole, never printed
  EXPECT_TRUE(kept[1].filename().string().starts_with("workspace.db.damaged-"));
  EXPECT_TRUE(readFile(kept[1]) == database);
  auto mode = fs::status(kept[1]).permissions();
  EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// SQLite reads a database file of no bytes as a new workspace; one that
// existed is said to be damaged (and kept), a new one is not.
TEST_F(StoreFaultTest, AnEmptiedDatabaseFileIsToldAndKept) {
  Workspace fresh = openAndLoad();
  EXPECT_FALSE(fresh.damaged);
  EXPECT_TRUE(keptCopies(dir_).empty());
  ASSERT_TRUE(store_->Save(requests(2)).ok());
  ASSERT_TRUE(store_->Close().ok());
  store_.reset();

  fs::resize_file(dir_ / "workspace.db", 0);
  Workspace emptied = openAndLoad();
  EXPECT_TRUE(emptied.damaged);
  EXPECT_TRUE(emptied.lists[kRequests].empty());
  std::vector<fs::path> kept = keptCopies(dir_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::file_size(kept[0]), 0u);
  // Saving over it works, and the next start finds nothing damaged.
  ASSERT_TRUE(store_->Save(requests(1)).ok());
  EXPECT_FALSE(reopen().damaged);
}

}  // namespace
}  // namespace zembra::store
