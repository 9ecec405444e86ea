#pragma once
// What the settings store and the analytics stand-in share about their SQLite files: waiting for a file
// another program holds, and moving a file we cannot read out of the way.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

// A busy handler for one connection: retries for up to `limit` each time the file is locked elsewhere,
// and logs one warning naming the file when it starts waiting.
class SqliteBusyWait {
 public:
  SqliteBusyWait(std::string label, std::filesystem::path file, std::chrono::milliseconds limit)
      : label_(std::move(label)), file_(std::move(file)), limit_(limit) {}
  void attach(sqlite3* db);  // this object must outlive the connection

 private:
  static int onBusy(void* self, int attempt);
  std::string label_;  // "Settings file"
  std::filesystem::path file_;
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point since_;
};

// The name of a SQLite VFS for files of the save folder, for sqlite3_open_v2 (with SQLITE_OPEN_NOFOLLOW):
// the system's own, except that no file it opens (the database, its journal, WAL or shared memory) may be a
// link, a pipe or device, or a file with another name; such a file fails to open with SQLITE_CANTOPEN.
const char* sqliteFolderVfs();

// True for the SQLite result codes that mean the file is locked by someone else.
bool sqliteBusy(int rc);
// True for the SQLite result codes that mean the bytes on disk are not a database we can read.
bool sqliteUnreadable(int rc);
// "ok", or what PRAGMA quick_check (or the attempt to run it) reported; `rc` gets the failing code if any.
std::string sqliteQuickCheck(sqlite3* db, int& rc);

// `file` + ".<what>-<yyyyMMdd-HHmmss>", numbered when that name is taken; beside `file`.
std::filesystem::path asideName(const std::filesystem::path& file, const std::string& what);
// Renames an unreadable `file` (and its journal) to asideName(file, "corrupt") and logs an error with `why`.
// Returns the new name, or nothing (also logged) when the rename failed.
std::optional<std::filesystem::path> moveAside(const std::string& label, const std::filesystem::path& file,
                                               const std::string& why);

}  // namespace engine
