#include "platform/services/settings_store.h"

#include <sqlite3.h>

#include <climits>
#include <limits>
#include <system_error>

#include "platform/services/clock.h"
#include "platform/services/log.h"

namespace engine {
namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 500;

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int prepareCode() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  void bindText(int i, const std::string& s) {
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(stmt_); }
  int reset() { return sqlite3_reset(stmt_); }
  std::string columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// Errors that mean the bytes on disk are not a store we can read, as opposed to a locked or missing file.
bool isUnreadable(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::filesystem::path withSuffix(const std::filesystem::path& p, const std::string& suffix) {
  return p.parent_path() / (p.filename().string() + suffix);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

  std::string why;
  OpenResult result = openAndLoad(why);
  if (result == OpenResult::Unreadable) {
    closeDb();
    values_.clear();
    moveAside(why);
    if (!movedAside_) return;  // never overwrite a file we could not read
    result = openAndLoad(why);
  }
  if (result != OpenResult::Ok) {
    closeDb();
    values_.clear();
    Log::error("Cannot open settings file " + file_.string() + " (" + why +
               "); settings will not be saved this session");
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
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return isUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed;
  };
  // SQLITE_ERROR from a prepare here is a missing table or column: some other file.
  auto foreign = [&](int rc) {
    if (rc != SQLITE_ERROR) return fail(rc);
    why = std::string("not a settings file: ") + sqlite3_errmsg(db_);
    return OpenResult::Unreadable;
  };
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // A rollback journal with full syncs: a crash mid-save leaves a hot journal that the next open rolls back.
  if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                         nullptr)) != SQLITE_OK)
    return fail(rc);

  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check.ok()) return fail(check.prepareCode());
    rc = check.step();
    if (rc != SQLITE_ROW) return fail(rc);
    const std::string verdict = check.columnText(0);
    if (verdict != "ok") {
      why = "damaged: " + verdict;
      return OpenResult::Unreadable;
    }
  }

  int objects = 0;
  {
    Statement count(db_, "SELECT count(*) FROM sqlite_master");
    if (!count.ok()) return fail(count.prepareCode());
    if ((rc = count.step()) != SQLITE_ROW) return fail(rc);
    objects = sqlite3_column_int(count.get(), 0);
  }
  if (objects == 0) {
    const std::string create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
        "INSERT INTO meta VALUES('version', " +
        std::to_string(kSchemaVersion) +
        ");"
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
        "COMMIT;";
    if ((rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
      const OpenResult r = fail(rc);
      exec(db_, "ROLLBACK");
      return r;
    }
    return OpenResult::Ok;
  }

  {
    Statement version(db_, "SELECT value FROM meta WHERE key = 'version'");
    if (!version.ok()) return foreign(version.prepareCode());
    rc = version.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (rc == SQLITE_DONE || sqlite3_column_type(version.get(), 0) != SQLITE_INTEGER ||
        sqlite3_column_int64(version.get(), 0) != kSchemaVersion) {
      why = "unknown settings version";
      return OpenResult::Unreadable;
    }
  }

  Statement rows(db_, "SELECT key, kind, value FROM prefs");
  if (!rows.ok()) return foreign(rows.prepareCode());
  while ((rc = rows.step()) == SQLITE_ROW) {
    sqlite3_stmt* s = rows.get();
    const int valueType = sqlite3_column_type(s, 2);
    const std::string key = rows.columnText(0);
    bool good = sqlite3_column_type(s, 0) == SQLITE_TEXT && sqlite3_column_type(s, 1) == SQLITE_INTEGER;
    if (good) {
      switch (sqlite3_column_int64(s, 1)) {
        case static_cast<int>(Kind::Int): {
          const sqlite3_int64 v = sqlite3_column_int64(s, 2);
          good = valueType == SQLITE_INTEGER && v >= INT_MIN && v <= INT_MAX;
          if (good) values_[key] = static_cast<int>(v);
          break;
        }
        case static_cast<int>(Kind::Float):
          // NaN is stored as NULL: SQLite has no NaN.
          good = valueType == SQLITE_FLOAT || valueType == SQLITE_NULL;
          if (good)
            values_[key] = valueType == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                    : static_cast<float>(sqlite3_column_double(s, 2));
          break;
        case static_cast<int>(Kind::String):
          good = valueType == SQLITE_TEXT;
          if (good) values_[key] = rows.columnText(2);
          break;
        default:
          good = false;
      }
    }
    if (!good) {
      why = "bad entry for key \"" + key + "\"";
      return OpenResult::Unreadable;
    }
  }
  if (rc != SQLITE_DONE) return fail(rc);
  return OpenResult::Ok;
}

void SettingsStore::moveAside(const std::string& why) {
  const std::string stamp = SystemClock().localNow().toString("yyyyMMdd-HHmmss");
  std::filesystem::path target = withSuffix(file_, ".corrupt-" + stamp);
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n)
    target = withSuffix(file_, ".corrupt-" + stamp + "-" + std::to_string(n));
  std::filesystem::rename(file_, target, ec);
  if (ec) {
    Log::error("Settings file " + file_.string() + " is unreadable (" + why + ") and could not be moved to " +
               target.string() + ": " + ec.message());
    return;
  }
  // A journal left beside the bad file belongs to it, not to the fresh store.
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    const auto from = withSuffix(file_, side);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, withSuffix(target, side), ec);
  }
  movedAside_ = target;
  Log::error("Settings file " + file_.string() + " is unreadable (" + why + "); moved it to " +
             target.string() + " and starting with empty settings");
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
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
  if (values_.erase(key) != 0) dirty_.insert(key);
}

void SettingsStore::DeleteAll() {
  values_.clear();
  dirty_.clear();
  clearAll_ = true;
}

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
  if (!db_) return failed("the file is not open");
  if (!exec(db_, "BEGIN IMMEDIATE")) return failed(sqlite3_errmsg(db_));

  std::string error;
  if (clearAll_ && !exec(db_, "DELETE FROM prefs")) error = sqlite3_errmsg(db_);
  if (error.empty()) {
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.ok() || !remove.ok()) error = sqlite3_errmsg(db_);
    for (auto it = dirty_.begin(); error.empty() && it != dirty_.end(); ++it) {
      const auto found = values_.find(*it);
      Statement& st = found == values_.end() ? remove : upsert;
      st.reset();
      sqlite3_clear_bindings(st.get());
      st.bindText(1, *it);
      if (found != values_.end()) {
        const Value& v = found->second;
        sqlite3_bind_int(st.get(), 2, static_cast<int>(v.index()));
        if (const int* i = std::get_if<int>(&v))
          sqlite3_bind_int(st.get(), 3, *i);
        else if (const float* f = std::get_if<float>(&v))
          sqlite3_bind_double(st.get(), 3, *f);
        else
          st.bindText(3, std::get<std::string>(v));
      }
      if (st.step() != SQLITE_DONE) error = sqlite3_errmsg(db_);
    }
  }
  if (error.empty() && !exec(db_, "COMMIT")) error = sqlite3_errmsg(db_);
  if (!error.empty()) {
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
