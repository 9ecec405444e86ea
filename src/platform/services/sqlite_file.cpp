/*
 * Opens SQLite files under stricter rules, bounds the wait on a locked file, sorts result codes
 * and renames files that cannot be read. The VFS and the busy handler are both callbacks that
 * SQLite runs during its own calls, and both get their state through a pointer stored beforehand.
 * The rename path takes its free name from asideName, then carries the database's side files along
 * under the same new name.
 */
#include "platform/services/sqlite_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/safe_file.h"

namespace engine {
namespace {

std::filesystem::path withSuffix(const std::filesystem::path& p, const std::string& suffix) {
  return p.parent_path() / (p.filename().string() + suffix);
}

// SQLite passes a null name for temporary files; those skip the check and go straight to the
// system.
int openFolderFileOnly(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  // SQLite's own NOFOLLOW covers the database only, and a pipe as its journal would hold the open forever.
  if (name && !folderFileProblem(name).empty()) {
    // SQLite calls xClose after a failed open when pMethods is set, so it must be null here.
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  // The system's xOpen gets its own struct, not `vfs`, whose pAppData was replaced to hold this
  // pointer.
  auto* system = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return system->xOpen(system, name, file, flags, outFlags);
}

}  // namespace

const char* sqliteFolderVfs() {
  static const char* const name = [] {
    // SQLite keeps the pointer it is given, so the copy is static; the enclosing initializer fills
    // and registers it once.
    static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
    vfs.pAppData = sqlite3_vfs_find(nullptr);
    vfs.zName = "barricade-folder";
    vfs.xOpen = openFolderFileOnly;
    // The 0 leaves the default VFS as it is, so only connections that ask for this name use it.
    sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
  }();
  return name;
}

void SqliteBusyWait::attach(sqlite3* db) {
  sqlite3_busy_handler(db, &SqliteBusyWait::onBusy, this);
}

int SqliteBusyWait::onBusy(void* self, int attempt) {
  auto* wait = static_cast<SqliteBusyWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  // Attempt 0 starts a new wait, so each lock gets the full limit. With a limit of 0 there is no
  // warning, and the check below gives up at once.
  if (attempt == 0) {
    wait->since_ = now;
    if (wait->limit_.count() > 0)
      Log::warning(wait->label_ + " " + wait->file_.string() +
                   " is in use by another program; waiting up to " + std::to_string(wait->limit_.count()) +
                   " ms");
  }
  const auto left = wait->limit_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - wait->since_);
  // Returning 0 makes SQLite stop retrying and hand the busy code to the caller.
  if (left.count() <= 0) return 0;
  // Sleeps 1, 2, 4, 8, 16, 32, then 50 ms a time, cut to what is left of the limit.
  sqlite3_sleep(std::min<int>({1 << std::min(attempt, 6), 50, static_cast<int>(left.count())}));
  return 1;
}

bool sqliteBusy(int rc) {
  // The low byte is the primary code, so extended codes match too: SQLITE_BUSY_SNAPSHOT is 517,
  // and 517 & 0xff is 5, SQLITE_BUSY.
  return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

bool sqliteUnreadable(int rc) {
  return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
}

// Reads the first row only. Damage that the check itself finds comes back with `rc` SQLITE_OK, so
// a caller must compare the text with "ok" as well as look at `rc`.
std::string sqliteQuickCheck(sqlite3* db, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    verdict = p ? p : "";
    rc = SQLITE_OK;
  }
  // The message is copied before finalize, since later calls on the connection may replace it.
  if (rc != SQLITE_OK) verdict = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return verdict;
}

std::filesystem::path asideName(const std::filesystem::path& file, const std::string& what) {
  const std::string stamp = SystemClock().localNow().toString("yyyyMMdd-HHmmss");
  std::filesystem::path target = withSuffix(file, "." + what + "-" + stamp);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name. The
  // first numbered name ends in "-2".
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n)
    target = withSuffix(file, "." + what + "-" + stamp + "-" + std::to_string(n));
  return target;
}

std::optional<std::filesystem::path> moveAside(const std::string& label, const std::filesystem::path& file,
                                               const std::string& why) {
  const std::filesystem::path target = asideName(file, "corrupt");
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) {
    Log::error(label + " " + file.string() + " is unreadable (" + why + ") and could not be moved to " +
               target.string() + ": " + ec.message());
    return std::nullopt;
  }
  // A journal left beside the bad file belongs to it, not to the fresh one.
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    // SQLite finds these files by the database's name plus the suffix, so they must follow it to
    // the same new name.
    const auto from = withSuffix(file, side);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, withSuffix(target, side), ec);
  }
  Log::error(label + " " + file.string() + " is unreadable (" + why + "); moved it to " + target.string() +
             " and starting afresh");
  return target;
}

}  // namespace engine
