/*
 * Wraps SQLite's default file layer in one that only takes over opening files. Each opened file
 * gets a TFile header followed by the system layer's own file, and every method forwards to that
 * inner file. Only Write looks at the shared TState: it answers SQLITE_FULL when a main database
 * file whose path ends with the configured suffix would grow past the byte limit. Limit, Lift and
 * Refused set and read that state from the test, while connections write from any thread. Install
 * must run before the limited connections are opened, because it registers the layer as the
 * default.
 */
#include "support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace orvtest {

namespace {

// Shared by all connections: NameEnd is guarded by Lock, and the counters are atomics, so Refuse
// can check the limit without taking the lock first.
struct TState {
  std::mutex Lock;
  std::string NameEnd;
  std::atomic<std::int64_t> Bytes{-1};  // -1: no limit
  std::atomic<int> FailuresLeft{0};
  std::atomic<int> Refused{0};
};

TState& State() {
  static TState state;
  return state;
}

// The default layer found at Install. Its functions serve every call this layer does not replace.
sqlite3_vfs* GReal = nullptr;
// A copy of GReal with its own name, per-file size and xOpen. It lives for the whole program, so
// SQLite can keep its address after registration.
sqlite3_vfs GLayer;

// The layer's file: its own header, then the system layer's file.
struct TFile {
  sqlite3_file Base;
  const char* Name;  // SQLite keeps the name until the file is closed
  bool MainDb;
  // The inner file sits right after the header, in the szOsFile bytes that Install reserves beyond
  // sizeof(TFile).
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

TFile* F(sqlite3_file* AFile) { return reinterpret_cast<TFile*>(AFile); }
sqlite3_file* R(sqlite3_file* AFile) { return F(AFile)->Real(); }

// Limits only main database files, not journals or temporary files, and only when NameEnd is set
// and ends the path; for example, "run.db" matches "/tmp/x/run.db".
bool Limited(const TFile& AFile) {
  if (!AFile.MainDb || !AFile.Name) return false;
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Lock);
  const std::string name = AFile.Name;
  return !s.NameEnd.empty() && name.size() >= s.NameEnd.size() &&
         name.compare(name.size() - s.NameEnd.size(), s.NameEnd.size(), s.NameEnd) == 0;
}

// A write ending at AEnd passes when there is no limit (-1) or when it stays at or below the
// limit, e.g. AEnd 4096 against a limit of 4096.
bool Refuse(sqlite3_file* AFile, sqlite3_int64 AEnd) {
  TState& s = State();
  const std::int64_t bytes = s.Bytes.load();
  if (bytes < 0 || AEnd <= bytes || !Limited(*F(AFile))) return false;
  // fetch_sub answers the count before this write. With AFailures 2, two writes see 2 and 1 and
  // are refused; the third sees 0 and lifts the limit.
  if (s.FailuresLeft.fetch_sub(1) <= 0) {
    s.Bytes = -1;  // the disk has room again
    return false;
  }
  ++s.Refused;
  return true;
}

// Closes the inner file only if it has methods. Clearing pMethods marks the outer file as closed.
int Close(sqlite3_file* AFile) {
  const int rc = R(AFile)->pMethods ? R(AFile)->pMethods->xClose(R(AFile)) : SQLITE_OK;
  AFile->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* AFile, void* ABuf, int AAmount, sqlite3_int64 AOffset) {
  return R(AFile)->pMethods->xRead(R(AFile), ABuf, AAmount, AOffset);
}
// The limit is checked against where the write ends: 4096 bytes at offset 8192 end at 12288.
int Write(sqlite3_file* AFile, const void* ABuf, int AAmount, sqlite3_int64 AOffset) {
  if (Refuse(AFile, AOffset + AAmount)) return SQLITE_FULL;
  return R(AFile)->pMethods->xWrite(R(AFile), ABuf, AAmount, AOffset);
}
int Truncate(sqlite3_file* AFile, sqlite3_int64 ASize) {
  return R(AFile)->pMethods->xTruncate(R(AFile), ASize);
}
int Sync(sqlite3_file* AFile, int AFlags) { return R(AFile)->pMethods->xSync(R(AFile), AFlags); }
int FileSize(sqlite3_file* AFile, sqlite3_int64* ASize) {
  return R(AFile)->pMethods->xFileSize(R(AFile), ASize);
}
int Lock(sqlite3_file* AFile, int ALevel) { return R(AFile)->pMethods->xLock(R(AFile), ALevel); }
int Unlock(sqlite3_file* AFile, int ALevel) {
  return R(AFile)->pMethods->xUnlock(R(AFile), ALevel);
}
int CheckReservedLock(sqlite3_file* AFile, int* AOut) {
  return R(AFile)->pMethods->xCheckReservedLock(R(AFile), AOut);
}
int FileControl(sqlite3_file* AFile, int AOp, void* AArg) {
  return R(AFile)->pMethods->xFileControl(R(AFile), AOp, AArg);
}
int SectorSize(sqlite3_file* AFile) { return R(AFile)->pMethods->xSectorSize(R(AFile)); }
int DeviceCharacteristics(sqlite3_file* AFile) {
  return R(AFile)->pMethods->xDeviceCharacteristics(R(AFile));
}
int ShmMap(sqlite3_file* AFile, int APage, int ASize, int AExtend, void volatile** AOut) {
  return R(AFile)->pMethods->xShmMap(R(AFile), APage, ASize, AExtend, AOut);
}
int ShmLock(sqlite3_file* AFile, int AOffset, int AN, int AFlags) {
  return R(AFile)->pMethods->xShmLock(R(AFile), AOffset, AN, AFlags);
}
void ShmBarrier(sqlite3_file* AFile) { R(AFile)->pMethods->xShmBarrier(R(AFile)); }
int ShmUnmap(sqlite3_file* AFile, int ADelete) {
  return R(AFile)->pMethods->xShmUnmap(R(AFile), ADelete);
}
int Fetch(sqlite3_file* AFile, sqlite3_int64 AOffset, int AAmount, void** AOut) {
  return R(AFile)->pMethods->xFetch(R(AFile), AOffset, AAmount, AOut);
}
int Unfetch(sqlite3_file* AFile, sqlite3_int64 AOffset, void* APage) {
  return R(AFile)->pMethods->xUnfetch(R(AFile), AOffset, APage);
}

// Version 3 lets SQLite use the shared-memory and memory-map calls, which are all forwarded to the
// inner file.
const sqlite3_io_methods GMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

// Zeroes the header, then opens the inner file in the space after it. GMethods is installed only
// on success, so a failed open leaves pMethods null.
int Open(sqlite3_vfs*, const char* AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
  TFile* file = F(AFile);
  std::memset(file, 0, sizeof(TFile));
  const int rc = GReal->xOpen(GReal, AName, file->Real(), AFlags, AOutFlags);
  if (rc != SQLITE_OK) return rc;
  file->Name = AName;
  file->MainDb = (AFlags & SQLITE_OPEN_MAIN_DB) != 0;
  AFile->pMethods = &GMethods;
  return SQLITE_OK;
}

}  // namespace

void TFullDisk::Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    GReal = sqlite3_vfs_find(nullptr);
    // The system layer's own functions serve everything but opening a file.
    GLayer = *GReal;
    GLayer.zName = "orvtest-fulldisk";
    // Each file needs room for the header plus the system layer's own file, which Real finds
    // directly after the header.
    GLayer.szOsFile = static_cast<int>(sizeof(TFile)) + GReal->szOsFile;
    GLayer.xOpen = Open;
    GLayer.pNext = nullptr;
    sqlite3_vfs_register(&GLayer, 1);
  });
}

// Bytes is stored last, so a write that sees the new limit also sees the new suffix and counts.
void TFullDisk::Limit(const std::string& ANameEnd, std::int64_t ABytes, int AFailures) {
  TState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.Lock);
    s.NameEnd = ANameEnd;
  }
  s.Refused = 0;
  s.FailuresLeft = AFailures;
  s.Bytes = ABytes;
}

// Only clears the limit; Refused keeps its count until the next Limit.
void TFullDisk::Lift() { State().Bytes = -1; }

int TFullDisk::Refused() { return State().Refused.load(); }

}  // namespace orvtest
