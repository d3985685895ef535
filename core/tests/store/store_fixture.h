// A row store on a real SQLite file in a temporary folder, with a folder
// key ring beside it, and ways to look at what storage holds.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "store/store.h"
#include "vault/vault.h"

namespace zembra::store {

namespace fs = std::filesystem;

// What one stored row holds.
struct StoredRow {
  int64_t position;
  std::string data;
  bool operator==(const StoredRow&) const = default;
};
using StoredRows = std::map<std::pair<std::string, std::string>, StoredRow>;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zembra-store-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    dir_ = root_ / "data";
    ring_ = vault::folderRing(dir_.string());
    vault_ = std::make_unique<vault::Vault>(ring_);
  }
  void TearDown() override {
    if (store_) (void)store_->Close();
    store_.reset();
    fs::remove_all(root_);
  }

  // Opens the store and loads it, as the service does before any save.
  Workspace openAndLoad(DropLocked drop = DropLocked::No) {
    auto opened = Store::Open(dir_.string(), *vault_);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    if (!opened) return {};
    store_ = std::move(opened).value();
    auto loaded = store_->Load(drop);
    EXPECT_TRUE(loaded.ok()) << loaded.error().message;
    return loaded ? std::move(loaded).value() : Workspace{};
  }

  // A new process: a fresh vault over the same ring and a new store.
  Workspace reopen(DropLocked drop = DropLocked::No) {
    if (store_) {
      EXPECT_TRUE(store_->Close().ok());
    }
    store_.reset();
    vault_ = std::make_unique<vault::Vault>(ring_);
    return openAndLoad(drop);
  }

  // Saves and answers how many rows SQLite changed.
  int saveCountingChanges(const Workspace& workspace) {
    int before = sqlite3_total_changes(store_->database());
    auto saved = store_->Save(workspace);
    EXPECT_TRUE(saved.ok()) << saved.error().message;
    return sqlite3_total_changes(store_->database()) - before;
  }

  StoredRows rows() {
    StoredRows out;
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(store_->database(), "SELECT kind, id, position, data FROM items", -1, &select, nullptr),
        SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW) {
      auto text = [&](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, column)));
      };
      out[{text(0), text(1)}] = StoredRow{sqlite3_column_int64(select, 2), text(3)};
    }
    sqlite3_finalize(select);
    return out;
  }

  std::string storedData(const std::string& kind, const std::string& id) { return rows()[{kind, id}].data; }

  void execute(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(store_->database(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
  }

  // The database and its write-ahead log as bytes: what a thief of the disk reads.
  std::string databaseBytes() const { return readFile(dir_ / "workspace.db") + readFile(dir_ / "workspace.db-wal"); }

  static size_t index(std::string_view kind) {
    for (size_t k = 0; k < kKinds.size(); ++k)
      if (kKinds[k] == kind) return k;
    return kKinds.size();
  }

  fs::path root_, dir_;
  std::shared_ptr<vault::Ring> ring_;
  std::unique_ptr<vault::Vault> vault_;
  std::unique_ptr<Store> store_;
};

}  // namespace zembra::store
