/*
 * Keeps typed settings in memory and mirrors them in a SQLite file. The constructor loads every
 * readable row of prefs into values_; getters and setters then touch only memory, and setters note
 * what changed in dirty_ and clearAll_. Save replays those notes as one transaction and forgets
 * them only once it has committed. A file that cannot be read as settings is moved aside and a new
 * one started, while single bad rows are skipped and, if a copy of the file can be kept, deleted.
 */
#include "platform/services/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/services/log.h"
#include "platform/services/save_dir.h"
#include "platform/services/sqlite_file.h"

namespace engine {
namespace {

constexpr int kSchemaVersion = 1;
constexpr size_t kBadKeysNamed = 5;  // in the one error line about skipped entries

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  // Finalizing a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int prepareCode() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  void bindText(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before step().
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(stmt_); }
  int reset() { return sqlite3_reset(stmt_); }
  std::string columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // The byte count is asked for after the text, as SQLite advises, and keeps any zero bytes
    // inside it. NULL reads as an empty string.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }

 private:
  // Must stay declared before rc_: members are initialized in this order, and the prepare in rc_'s
  // initializer writes the handle here. The other way round, this nullptr would overwrite it.
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::chrono::milliseconds busyWait)
    : file_(std::move(file)), busyWait_("Settings file", file_, busyWait) {
  // No path means a store in memory only: db_ stays null and Save just drops the change notes.
  if (file_.empty()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

  std::string why;
  OpenResult result = openAndLoad(why);
  // Only an unreadable file is replaced, and only once. A busy or otherwise failing one stays
  // where it is and ends in the exception below.
  if (result == OpenResult::Unreadable) {
    closeDb();
    values_.clear();
    movedAside_ = moveAside("Settings file", file_, why);
    // The store then runs on an empty set with no database, and Save reports failure whenever
    // there are changes.
    if (!movedAside_) return;  // never overwrite a file we could not read
    result = openAndLoad(why);
  }
  if (result != OpenResult::Ok) {
    // Closed by hand because the destructor does not run when a constructor throws.
    closeDb();
    values_.clear();
    if (result == OpenResult::Busy)
      throw std::runtime_error("Settings file " + file_.string() +
                               " is in use by another program; close it and start again");
    throw std::runtime_error("Cannot open settings file " + file_.string() + ": " + why);
  }
}

SettingsStore::~SettingsStore() {
  closeDb();
}

void SettingsStore::closeDb() {
  sqlite3_close(db_);
  db_ = nullptr;
}

SettingsStore::OpenResult SettingsStore::openAndLoad(std::string& why) {
  auto fail = [&](int rc) {
    // A failed open usually still leaves a handle that holds the detailed message; without one
    // only the code's general text is left.
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (sqliteBusy(rc)) return OpenResult::Busy;
    return sqliteUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed;
  };
  // SQLITE_ERROR from a prepare here is a missing table or column: some other file.
  auto foreign = [&](int rc) {
    if (rc != SQLITE_ERROR) return fail(rc);
    why = std::string("not a settings file: ") + sqlite3_errmsg(db_);
    return OpenResult::Unreadable;
  };
  makePrivateFile(file_);  // SQLite gives its journal the same bits
  int rc =
      sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      sqliteFolderVfs());
  if (rc != SQLITE_OK) return fail(rc);
  busyWait_.attach(db_);
  // A rollback journal with full syncs: a crash mid-save leaves a hot journal that the next open rolls back.
  if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                         nullptr)) != SQLITE_OK)
    return fail(rc);

  if (const std::string verdict = sqliteQuickCheck(db_, rc); rc != SQLITE_OK) {
    return fail(rc);
  } else if (verdict != "ok") {
    why = "damaged: " + verdict;
    return OpenResult::Unreadable;
  }

  // One write transaction from the schema check to the last row: a second process starting on the same new
  // file waits here and then finds the tables made, and nothing changes the file while bad rows are copied.
  const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;
  if ((rc = sqlite3_exec(db_, readOnly ? "BEGIN" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) !=
      SQLITE_OK)
    return fail(rc);
  // Ends the transaction on every early return below. After a successful COMMIT the connection is
  // back in autocommit mode and this does nothing. The statements live in inner scopes, so they
  // are finalized before it runs.
  struct Rollback {
    sqlite3* db;
    ~Rollback() {
      if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    }
  } rollback{db_};

  int objects = 0;
  {
    Statement count(db_, "SELECT count(*) FROM sqlite_master");
    if (!count.ok()) return fail(count.prepareCode());
    if ((rc = count.step()) != SQLITE_ROW) return fail(rc);
    objects = sqlite3_column_int(count.get(), 0);
  }
  // Tables are made only in a database with no objects at all. Another program's database is not
  // given ours: it fails the version check below and counts as unreadable.
  if (objects == 0) {
    if ((rc = sqlite3_exec(
             db_,
             "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);"
             "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);",
             nullptr, nullptr, nullptr)) != SQLITE_OK)
      return fail(rc);
    Statement version(db_, "INSERT OR IGNORE INTO meta VALUES('version', ?1)");
    if (!version.ok()) return fail(version.prepareCode());
    sqlite3_bind_int(version.get(), 1, kSchemaVersion);
    if ((rc = version.step()) != SQLITE_DONE) return fail(rc);
  }

  {
    Statement version(db_, "SELECT value FROM meta WHERE key = 'version'");
    if (!version.ok()) return foreign(version.prepareCode());
    rc = version.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    // The type is checked as well as the value, because SQLite would convert a text '1' to the
    // number 1 and let it pass.
    if (rc == SQLITE_DONE || sqlite3_column_type(version.get(), 0) != SQLITE_INTEGER ||
        sqlite3_column_int64(version.get(), 0) != kSchemaVersion) {
      why = "unknown settings version";
      return OpenResult::Unreadable;
    }
  }

  std::vector<sqlite3_int64> badRows;
  std::string badKeys;
  {
    Statement rows(db_, "SELECT key, kind, value, rowid FROM prefs");
    if (!rows.ok()) return foreign(rows.prepareCode());
    while ((rc = rows.step()) == SQLITE_ROW) {
      sqlite3_stmt* s = rows.get();
      const bool textKey = sqlite3_column_type(s, 0) == SQLITE_TEXT;  // read before any conversion
      const std::string key = rows.columnText(0);
      const std::string bad = textKey ? readEntry(s, key) : "the key is not text";
      if (bad.empty()) continue;
      // Bad rows are remembered by rowid since the key itself may be the bad part, such as a NULL
      // or a blob, and could not name the row.
      badRows.push_back(sqlite3_column_int64(s, 3));
      if (badRows.size() <= kBadKeysNamed)
        badKeys += (badKeys.empty() ? "" : ", ") + ("\"" + key + "\" (" + bad + ")");
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }
  if (!badRows.empty()) {
    // With 7 bad rows the message counts 7, names the first 5 with their reasons and ends in ",
    // ...".
    if (badRows.size() > kBadKeysNamed) badKeys += ", ...";
    const std::string what = "Settings file " + file_.string() + ": skipped " +
                             std::to_string(badRows.size()) + " unreadable entr" +
                             (badRows.size() == 1 ? "y " : "ies ") + badKeys;
    // Rows are deleted only once a copy holds them. Without one, or in a read-only file, they stay
    // and are skipped and reported again at the next load.
    copiedAside_ = readOnly ? std::nullopt : copyAside();
    if (copiedAside_) {
      Statement drop(db_, "DELETE FROM prefs WHERE rowid = ?1");
      for (sqlite3_int64 row : badRows) {
        // A statement that has been stepped must be reset before SQLite accepts a new binding.
        drop.reset();
        sqlite3_bind_int64(drop.get(), 1, row);
        if ((rc = drop.step()) != SQLITE_DONE) return fail(rc);
      }
      Log::error(what + "; kept the file as it was in " + copiedAside_->string());
    } else {
      Log::error(what + "; left them in the file");
    }
  }
  if ((rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  return OpenResult::Ok;
}

// Puts one good row into values_ and returns an empty text, or returns why the row is bad and
// stores nothing. It bypasses set(), so loaded values do not count as unsaved changes.
std::string SettingsStore::readEntry(sqlite3_stmt* s, const std::string& key) {
  if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return "the kind is not an integer";
  const int valueType = sqlite3_column_type(s, 2);
  const sqlite3_int64 kind = sqlite3_column_int64(s, 1);
  switch (kind) {
    case static_cast<int>(Kind::Int): {
      const sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (valueType != SQLITE_INTEGER) return "an int that is not an integer";
      // SQLite integers have 64 bits: 3000000000 is valid in the file but is refused here rather
      // than wrapped to a negative int.
      if (v < INT_MIN || v > INT_MAX) return "an int out of 32-bit range";
      values_[key] = static_cast<int>(v);
      return {};
    }
    case static_cast<int>(Kind::Float): {
      // NaN is stored as NULL: SQLite has no NaN.
      if (valueType == SQLITE_NULL) {
        values_[key] = std::numeric_limits<float>::quiet_NaN();
        return {};
      }
      const double v = sqlite3_column_double(s, 2);
      if (valueType != SQLITE_FLOAT) return "a float that is not a real number";
      // 1e39 is finite but beyond the largest float, about 3.4e38, and converting it would be
      // undefined. Infinities pass, as a float can hold them.
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) return "a float out of range";
      values_[key] = static_cast<float>(v);
      return {};
    }
    case static_cast<int>(Kind::String): {
      if (valueType != SQLITE_TEXT) return "a string that is not text";
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      values_[key] = p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, 2))) : std::string();
      return {};
    }
    default:
      return "unknown kind " + std::to_string(kind);
  }
}

// Copies the whole file, not just the bad rows. The result decides in openAndLoad whether those
// rows may be deleted.
std::optional<std::filesystem::path> SettingsStore::copyAside() {
  const std::filesystem::path target = asideName(file_, "bad-rows");
  std::error_code ec;
  std::filesystem::copy_file(file_, target, ec);
  if (!ec) return target;
  Log::error("Cannot copy settings file " + file_.string() + " to " + target.string() + ": " + ec.message());
  std::filesystem::remove(target, ec);
  return std::nullopt;
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  // Types are never converted: after SetFloat("x", 2.0f), GetInt("x", 7) returns 7. The other
  // getters work the same way.
  return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

// Only the key is noted, so several changes between two saves cost one write, of the latest value.
void SettingsStore::set(const std::string& key, Value v) {
  values_[key] = std::move(v);
  dirty_.insert(key);
}

void SettingsStore::SetInt(const std::string& key, int value) {
  set(key, value);
}
void SettingsStore::SetFloat(const std::string& key, float value) {
  set(key, value);
}
void SettingsStore::SetString(const std::string& key, const std::string& value) {
  set(key, value);
}

bool SettingsStore::HasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

void SettingsStore::DeleteKey(const std::string& key) {
  // A key in dirty_ but not in values_ is how Save learns to delete the row. Deleting an unknown
  // key leaves nothing to save.
  if (values_.erase(key) != 0) dirty_.insert(key);
}

void SettingsStore::DeleteAll() {
  values_.clear();
  // Earlier notes are moot once every row goes. Keys set after this are noted anew and written
  // after the wipe.
  dirty_.clear();
  clearAll_ = true;
}

// Writes all noted changes or none. On failure the notes stay, so a later call tries the same
// changes again.
bool SettingsStore::Save() {
  if (!hasUnsavedChanges()) return true;
  if (file_.empty()) {
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  auto failed = [&](const std::string& what) {
    Log::error("Cannot save settings to " + file_.string() + ": " + what);
    return false;
  };
  // SQLite's message, and what a refused write most likely means to a player.
  auto reason = [&] {
    std::string what = sqlite3_errmsg(db_);
    const int code = sqlite3_extended_errcode(db_);
    // The low byte of an extended code is its primary code, which catches every form of
    // SQLITE_FULL. SQLITE_IOERR_WRITE is itself an extended code (778, that is 10 + 3 * 256), so
    // it is compared whole.
    if ((code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_WRITE)
      what += " (the disk is full, or the file is at its size limit)";
    return what;
  };
  if (!db_) return failed("the file is not open");
  if (!exec(db_, "BEGIN IMMEDIATE")) return failed(reason());

  std::string error;
  // The wipe comes before the upserts; after them it would delete the rows just written.
  if (clearAll_ && !exec(db_, "DELETE FROM prefs")) error = reason();
  if (error.empty()) {
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.ok() || !remove.ok()) error = reason();
    for (auto it = dirty_.begin(); error.empty() && it != dirty_.end(); ++it) {
      const auto found = values_.find(*it);
      Statement& st = found == values_.end() ? remove : upsert;
      // Both statements are reused across keys, so the last key's run and its bound values are
      // cleared first.
      st.reset();
      sqlite3_clear_bindings(st.get());
      st.bindText(1, *it);
      if (found != values_.end()) {
        const Value& v = found->second;
        // The variant's index is the stored kind, and readEntry compares it with Kind. The order
        // of Value's alternatives must match Kind and is part of the file format: reordering them
        // would misread existing files.
        sqlite3_bind_int(st.get(), 2, static_cast<int>(v.index()));
        if (const int* i = std::get_if<int>(&v))
          sqlite3_bind_int(st.get(), 3, *i);
        else if (const float* f = std::get_if<float>(&v))
          sqlite3_bind_double(st.get(), 3, *f);
        else
          st.bindText(3, std::get<std::string>(v));
      }
      if (st.step() != SQLITE_DONE) error = reason();
    }
  }
  if (error.empty() && !exec(db_, "COMMIT")) error = reason();
  if (!error.empty()) {
    // Needed after a failed COMMIT too, which can leave the transaction open. The error text was
    // taken earlier, since this call replaces SQLite's message.
    exec(db_, "ROLLBACK");
    return failed(error);
  }
  dirty_.clear();
  clearAll_ = false;
  return true;
}

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) {
    // Only the field that matches the kind is filled in; the others keep their zero or empty
    // value.
    Entry e{key, static_cast<Kind>(v.index()), 0, 0.0f, {}};
    if (const int* i = std::get_if<int>(&v))
      e.i = *i;
    else if (const float* f = std::get_if<float>(&v))
      e.f = *f;
    else
      e.s = std::get<std::string>(v);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace engine
