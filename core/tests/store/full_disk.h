// A file layer over SQLite's own that can fail every write as a full disk
// does (SQLITE_FULL), made the default while it lives; reads, locks and the
// shared-memory index go on as usual.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace zembra::store {

// Puts a changed copy of SQLite's default VFS in front of it, so that a test can switch writing
// off and on beneath a store that knows nothing of it. Opening a file opens the real one in the
// same allocation and hands SQLite a method table that passes calls on to it, with write and
// truncate looking at the shared flag first. It must exist before the database is opened and
// outlive it: open files point back into this object, and SQLite holds the address of its VFS.
class FullDisk {
 public:
  FullDisk() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "zembra-full-disk";
    // SQLite allocates szOsFile bytes for a file it opens, so the size has to cover both parts:
    // with 8-byte pointers File takes 24 bytes, and the base's own size comes on top.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDisk::open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDisk() {
    sqlite3_vfs_unregister(&vfs_);
    // Unregistering the default leaves SQLite to pick some other VFS, so the base is registered
    // again to be the default as before.
    sqlite3_vfs_register(base_, 1);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Reaches files that are already open too, as the flag is read at each write.
  void fill(bool full) { full_ = full; }

 private:
  // Our part first, the real file right after it in the same allocation.
  struct File {
    sqlite3_file base;
    FullDisk* disk;
    const sqlite3_io_methods* methods;  // the real file's
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static File* of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* disk = static_cast<FullDisk*>(vfs->pAppData);
    File* ours = of(file);
    ours->disk = disk;
    // SQLite may call xClose after a failed open if pMethods is set, so it stays null until the
    // real file is open.
    ours->base.pMethods = nullptr;
    // The base is given its own VFS pointer, because pAppData in our copy now holds this object.
    int rc = disk->base_->xOpen(disk->base_, name, ours->real(), flags, outFlags);
    if (rc != SQLITE_OK || !ours->real()->pMethods) return rc;
    ours->methods = ours->real()->pMethods;
    // One table serves all files of this disk and is filled again at each open. The entries
    // capture nothing, being plain C function pointers, and find the real file and its own methods
    // through File.
    disk->methods_ = *ours->methods;
    disk->methods_.xWrite = &FullDisk::write;
    disk->methods_.xTruncate = &FullDisk::truncate;
    disk->methods_.xClose = [](sqlite3_file* f) { return of(f)->methods->xClose(of(f)->real()); };
    disk->methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return of(f)->methods->xRead(of(f)->real(), b, n, o);
    };
    disk->methods_.xSync = [](sqlite3_file* f, int flags) { return of(f)->methods->xSync(of(f)->real(), flags); };
    disk->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return of(f)->methods->xFileSize(of(f)->real(), size);
    };
    disk->methods_.xLock = [](sqlite3_file* f, int level) { return of(f)->methods->xLock(of(f)->real(), level); };
    disk->methods_.xUnlock = [](sqlite3_file* f, int level) { return of(f)->methods->xUnlock(of(f)->real(), level); };
    disk->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return of(f)->methods->xCheckReservedLock(of(f)->real(), out);
    };
    disk->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return of(f)->methods->xFileControl(of(f)->real(), op, arg);
    };
    disk->methods_.xSectorSize = [](sqlite3_file* f) { return of(f)->methods->xSectorSize(of(f)->real()); };
    disk->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return of(f)->methods->xDeviceCharacteristics(of(f)->real());
    };
    disk->methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return of(f)->methods->xShmMap(of(f)->real(), page, size, extend, out);
    };
    disk->methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      return of(f)->methods->xShmLock(of(f)->real(), offset, n, flags);
    };
    disk->methods_.xShmBarrier = [](sqlite3_file* f) { of(f)->methods->xShmBarrier(of(f)->real()); };
    disk->methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
      return of(f)->methods->xShmUnmap(of(f)->real(), deleteFlag);
    };
    disk->methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
      return of(f)->methods->xFetch(of(f)->real(), offset, n, out);
    };
    disk->methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
      return of(f)->methods->xUnfetch(of(f)->real(), offset, p);
    };
    ours->base.pMethods = &disk->methods_;
    return SQLITE_OK;
  }

  static int write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
    // Refused before the real call, so no part of the data reaches the file.
    if (of(file)->disk->full_) return SQLITE_FULL;
    return of(file)->methods->xWrite(of(file)->real(), data, size, offset);
  }
  static int truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (of(file)->disk->full_) return SQLITE_FULL;
    return of(file)->methods->xTruncate(of(file)->real(), size);
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  bool full_ = false;
};

}  // namespace zembra::store
