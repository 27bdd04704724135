#pragma once
// A test VFS for the stores: the system's own, whose writes fail as a full disk's do.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

// The file layer of a disk that fills: a VFS over the system's own whose writes fail with
// SQLITE_FULL while `full` is set, as the system's do at ENOSPC.
struct FullDisk {
  static inline bool full = false;
  static inline int refused = 0;
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_vfs* Real() { return sqlite3_vfs_find("unix"); }
  static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (full) return ++refused, SQLITE_FULL;
    return R(f)->pMethods->xWrite(R(f), b, n, o);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); }
  static int Close(sqlite3_file* f) {
    int rc = R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK;
    sqlite3_free(R(f));
    return rc;
  }
  static sqlite3_io_methods* Methods(const sqlite3_io_methods* real) {
    static sqlite3_io_methods m = [&] {
      sqlite3_io_methods io = *real;
      io.xClose = Close;
      io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); };
      io.xWrite = Write;
      io.xTruncate = Truncate;
      io.xSync = [](sqlite3_file* f, int fl) { return R(f)->pMethods->xSync(R(f), fl); };
      io.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return R(f)->pMethods->xFileSize(R(f), s); };
      io.xLock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); };
      io.xUnlock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); };
      io.xCheckReservedLock = [](sqlite3_file* f, int* o) { return R(f)->pMethods->xCheckReservedLock(R(f), o); };
      io.xFileControl = [](sqlite3_file* f, int op, void* a) { return R(f)->pMethods->xFileControl(R(f), op, a); };
      io.xSectorSize = [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); };
      io.xDeviceCharacteristics = [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); };
      io.xShmMap = [](sqlite3_file* f, int i, int sz, int e, void volatile** p) {
        return R(f)->pMethods->xShmMap(R(f), i, sz, e, p);
      };
      io.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return R(f)->pMethods->xShmLock(R(f), o, n, fl); };
      io.xShmBarrier = [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); };
      io.xShmUnmap = [](sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); };
      io.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return R(f)->pMethods->xFetch(R(f), o, n, p); };
      io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return R(f)->pMethods->xUnfetch(R(f), o, p); };
      return io;
    }();
    return &m;
  }
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(Real()->szOsFile));
    std::memset(file->real, 0, static_cast<size_t>(Real()->szOsFile));
    file->base.pMethods = nullptr;
    int rc = Real()->xOpen(Real(), name, file->real, flags, out);
    if (file->real->pMethods) file->base.pMethods = Methods(file->real->pMethods);
    else sqlite3_free(file->real);
    return rc;
  }
  // The default VFS while it lives, so the store under test opens through it.
  FullDisk() {
    vfs = *Real();
    vfs.zName = "full-disk";
    vfs.szOsFile = sizeof(File);
    vfs.xOpen = Open;
    sqlite3_vfs_register(&vfs, 1);
    full = false;
    refused = 0;
  }
  ~FullDisk() {
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(Real(), 1);
    full = false;
  }
  sqlite3_vfs vfs{};
  // The times up to `until` (quarter seconds on a virtual clock) at which the store's
  // RetryWhenDue reached the disk, each of them refused.
  template <class Store>
  static std::vector<double> RefusedTries(Store& store, double until) {
    std::vector<double> tries;
    for (double t = 0; t <= until; t += 0.25) {
      const int before = refused;
      if (store.RetryWhenDue(t)) tries.push_back(-t);  // stored: not what a full disk does
      if (refused != before) tries.push_back(t);
    }
    return tries;
  }
  // "ok" when the file at `db` passes SQLite's own check.
  static bool Whole(sqlite3* db) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr);
    const bool ok = sqlite3_step(q) == SQLITE_ROW &&
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) == "ok";
    sqlite3_finalize(q);
    return ok;
  }
};
