/*
 * Checks analytics events against naming and size rules and keeps them in a SQLite database that
 * can be read back or cleared. The constructor opens the file, replaces one that cannot be read as
 * an analytics store, and otherwise falls back to a database in memory. LogEvent validates first,
 * then passes a time stamp and the parameters to store, which writes everything in one
 * transaction; events rebuilds the same values from the rows. These methods and clear share one
 * connection under a mutex. The dependency check is separate from storage and delivers a preset
 * status through the SDK clock.
 */
#include "platform/sdk/analytics_sdk.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"
#include "platform/services/save_dir.h"
#include "platform/services/text.h"

namespace engine::sdk {
namespace {

// The index is the numeric value of the DependencyStatus, in both directions: statusName looks up
// by it and parseStatus casts it back. The order must therefore follow the enumerators.
constexpr std::array<std::string_view, 8> kStatusNames = {
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdaterequired",
    "UnavailableUpdating", "UnavailableOther",
};

// Compares ASCII ranges directly, so the locale has no influence and accented letters are refused.
// The empty name is rejected before name[0] is read.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > AnalyticsSdk::kMaxNameLength) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

// Empty when the event may be stored, else the rule it breaks.
std::string brokenRule(const std::string& name, const std::vector<Parameter>& params) {
  const std::string nameRule = "1-" + std::to_string(AnalyticsSdk::kMaxNameLength) +
                               " letters, digits or underscores, starting with a letter";
  if (!validName(name)) return "event name must be " + nameRule;
  if (params.size() > AnalyticsSdk::kMaxParams)
    return std::to_string(params.size()) + " parameters, at most " + std::to_string(AnalyticsSdk::kMaxParams);
  for (const Parameter& p : params) {
    if (!validName(p.name)) return "parameter name \"" + p.name + "\" must be " + nameRule;
    const auto* value = std::get_if<std::string>(&p.value);
    if (!value) continue;
    // Encoding is checked before characters are counted. The limit is on code points, not bytes:
    // an accented letter stored in two bytes counts as one.
    if (!text::isUtf8(*value)) return "text of parameter \"" + p.name + "\" is not UTF-8";
    if (const size_t n = text::codePoints(*value); n > AnalyticsSdk::kMaxTextLength)
      return "text of parameter \"" + p.name + "\" is " + std::to_string(n) + " characters, at most " +
             std::to_string(AnalyticsSdk::kMaxTextLength);
  }
  return {};
}

int64_t systemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The explicit length keeps text with embedded zero bytes whole, and SQLITE_TRANSIENT makes SQLite
// take its own copy, so the string need not outlive the call.
void bindText(sqlite3_stmt* st, int i, const std::string& s) {
  sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// SQL NULL comes back as an empty string. The text is fetched before its byte count, because the
// fetch may convert the value and change its length.
std::string columnText(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, utc_millis INTEGER NOT NULL,"
    " name TEXT NOT NULL);"
    // `value` has no declared type, so SQLite keeps each value's own storage class (TEXT, INTEGER, REAL).
    "CREATE TABLE IF NOT EXISTS params(event_id INTEGER NOT NULL, position INTEGER NOT NULL,"
    " name TEXT NOT NULL, value, PRIMARY KEY(event_id, position));";

// The columns each table must have, in order, for a file to be read as an analytics store.
struct TableShape {
  const char* table;
  std::vector<std::string> columns;
};
// Must change together with kSchema. If they differed, even a newly created file would fail the
// shape check and the session would end up in memory.
const std::vector<TableShape>& expectedShape() {
  static const std::vector<TableShape> shape = {
      {"events", {"id", "utc_millis", "name"}},
      {"params", {"event_id", "position", "name", "value"}},
  };
  return shape;
}

// Empty when the tables have the expected columns, else what differs.
std::string shapeProblem(sqlite3* db, int& rc) {
  // There are two results: rc reports whether SQLite itself failed, and the returned text says
  // what differs. Callers test rc first, since the text is also filled on a SQLite failure.
  sqlite3_stmt* st = nullptr;
  if ((rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr)) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::string problem;
  for (const TableShape& t : expectedShape()) {
    // A statement that has been stepped must be reset before its parameter can be bound again for
    // the next table.
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, t.table, -1, SQLITE_STATIC);
    std::vector<std::string> columns;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) columns.push_back(columnText(st, 0));
    if (rc != SQLITE_DONE) {
      problem = sqlite3_errmsg(db);
      break;
    }
    // A finished loop leaves SQLITE_DONE, which the caller would take for a failure, so it is
    // turned back into SQLITE_OK.
    rc = SQLITE_OK;
    // Names and order must both match. A missing table yields no rows rather than an error, hence
    // the test for empty columns.
    if (columns != t.columns) {
      problem = columns.empty() ? std::string("no table ") + t.table
                                : std::string("table ") + t.table + " has other columns";
      break;
    }
  }
  sqlite3_finalize(st);
  return problem;
}

}  // namespace

std::string_view statusName(DependencyStatus s) {
  // A value outside the table, negative ones included since they wrap to a huge index, reads as
  // "UnavailableOther".
  const auto i = static_cast<size_t>(s);
  return i < kStatusNames.size() ? kStatusNames[i] : std::string_view("UnavailableOther");
}

std::optional<DependencyStatus> parseStatus(std::string_view name) {
  for (size_t i = 0; i < kStatusNames.size(); ++i)
    if (kStatusNames[i] == name) return static_cast<DependencyStatus>(i);
  return std::nullopt;
}

AnalyticsSdk::AnalyticsSdk(std::filesystem::path file, std::function<int64_t()> utcMillis,
                           std::chrono::milliseconds busyWait)
    : busyWait_("Analytics file", file, busyWait),
      utcMillis_(utcMillis ? std::move(utcMillis) : systemMillis) {
  if (file.empty()) {
    openMemory();
    return;
  }
  std::string why;
  OpenResult result = openFile(file, why);
  // Only one replacement is tried. If moving the old file fails, it is not opened again and `why`
  // still holds the first reason for the log.
  if (result == OpenResult::Unreadable) {
    movedAside_ = moveAside("Analytics file", file, why);
    result = movedAside_ ? openFile(file, why) : OpenResult::Failed;
  }
  if (result != OpenResult::Ok) {
    Log::error("Cannot open analytics store " + file.string() + " (" + why +
               "); events are kept in memory this session");
    openMemory();
  }
}

AnalyticsSdk::~AnalyticsSdk() {
  sqlite3_close(db_);
}

void AnalyticsSdk::openMemory() {
  sqlite3_close(db_);
  db_ = nullptr;
  // SQLite can hand back a handle even when opening fails, so it is closed here too. A null db_
  // afterwards means no store: logging is refused and events returns an empty list.
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK || !exec(db_, kSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

AnalyticsSdk::OpenResult AnalyticsSdk::openFile(const std::filesystem::path& file, std::string& why) {
  sqlite3_close(db_);
  db_ = nullptr;
  int rc = SQLITE_OK;
  // Every exit after the open goes through here. The error text is read first, because the
  // rollback would overwrite it and closing would invalidate the handle. With autocommit off a
  // transaction is still open and must be undone. Only Ok leaves db_ open.
  auto done = [&](OpenResult result) {
    if (result != OpenResult::Ok && why.empty()) why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (db_ && !sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    if (result != OpenResult::Ok) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    return result;
  };
  auto fail = [&](int code) {
    rc = code;
    return done(sqliteUnreadable(code) ? OpenResult::Unreadable : OpenResult::Failed);
  };
  why.clear();
  makePrivateFile(file);
  if ((rc = sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                            sqliteFolderVfs())) != SQLITE_OK)
    return fail(rc);
  busyWait_.attach(db_);
  // Set before BEGIN IMMEDIATE because SQLite does not allow this setting to change inside a
  // transaction.
  if (!exec(db_, "PRAGMA synchronous=NORMAL")) return fail(sqlite3_errcode(db_));
  if (const std::string verdict = sqliteQuickCheck(db_, rc); rc != SQLITE_OK) {
    return fail(rc);
  } else if (verdict != "ok") {
    why = "damaged: " + verdict;
    return done(OpenResult::Unreadable);
  }
  // Checked and, for a new file, made in one write transaction, so two processes starting together agree.
  if (!exec(db_, "BEGIN IMMEDIATE")) return fail(sqlite3_errcode(db_));
  sqlite3_stmt* count = nullptr;
  // Minus one marks a query that failed, as distinct from zero, an empty database.
  int objects = -1;
  if ((rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr)) ==
          SQLITE_OK &&
      (rc = sqlite3_step(count)) == SQLITE_ROW)
    objects = sqlite3_column_int(count, 0);
  sqlite3_finalize(count);
  if (objects < 0) return fail(rc);
  // Tables are made only in an empty database. A file holding one unrelated table gives objects =
  // 1, gets nothing added, and is then turned down below with "no table events".
  if (objects == 0 && !exec(db_, kSchema)) return fail(sqlite3_errcode(db_));
  if (const std::string problem = shapeProblem(db_, rc); rc != SQLITE_OK) {
    return fail(rc);
  } else if (!problem.empty()) {
    why = "not an analytics file: " + problem;
    return done(OpenResult::Unreadable);
  }
  if (!exec(db_, "COMMIT")) return fail(sqlite3_errcode(db_));
  return done(OpenResult::Ok);
}

void AnalyticsSdk::setCheckResult(DependencyStatus s) {
  checkResult_ = s;
}

void AnalyticsSdk::setCheckLatency(std::chrono::milliseconds d) {
  checkLatency_ = d;
}

void AnalyticsSdk::CheckAndFixDependenciesAsync(Owner owner, std::function<void(DependencyStatus)> onResult) {
  Engine* engine = Engine::current();
  SdkClock* clock = engine ? SdkClock::of(*engine) : nullptr;
  if (!clock) {
    Log::error("The analytics dependency check cannot run: the engine has no SDK clock");
    return;
  }
  // Result and latency are copied at the call, so later changes by the setters affect only later
  // checks.
  const DependencyStatus result = checkResult_;
  const double latency = std::chrono::duration<double>(checkLatency_).count();
  // Tracks this object's lifetime in addition to the caller's owner, so no result is delivered
  // once the SDK object is gone.
  Owner sdk(lifetime_);
  auto deliver = [sdk, result, onResult = std::move(onResult)] {
    if (sdk.alive() && onResult) onResult(result);
  };
  // Due at once in the frame that asked (asked before the clock's turn): one frame more.
  clock->after(latency, owner, [clock, owner, asked = engine->frameCount(), deliver = std::move(deliver)] {
    // Asked in frame 100 with zero latency, a callback still running in frame 100 is queued again;
    // one running in frame 101 delivers directly.
    if (clock->engine() && clock->engine()->frameCount() == asked)
      clock->after(0, owner, deliver);
    else
      deliver();
  });
}

bool AnalyticsSdk::LogEvent(const std::string& name, const std::vector<Parameter>& params) {
  if (const std::string rule = brokenRule(name, params); !rule.empty()) {
    Log::error("Analytics event \"" + name + "\" refused: " + rule);
    return false;
  }
  // Taken before store waits for the mutex, so it marks when the event was logged rather than when
  // it was written.
  const int64_t stamp = utcMillis_();
  const std::string error = store(stamp, name, params);
  if (!error.empty()) {
    Log::error("Analytics event \"" + name + "\" not stored: " + error);
    return false;
  }
  return true;
}

std::string AnalyticsSdk::store(int64_t stamp, const std::string& name,
                                const std::vector<Parameter>& params) {
  // Held for the whole transaction, since the connection and its last inserted row id are shared
  // by all callers.
  std::lock_guard lock(dbMutex_);
  if (!db_) return "no store";
  std::string error;
  if (!exec(db_, "BEGIN")) error = sqlite3_errmsg(db_);
  sqlite3_stmt* ev = nullptr;
  sqlite3_stmt* par = nullptr;
  if (error.empty() &&
      (sqlite3_prepare_v2(db_, "INSERT INTO events(utc_millis, name) VALUES(?1, ?2)", -1, &ev, nullptr) !=
           SQLITE_OK ||
       sqlite3_prepare_v2(db_, "INSERT INTO params(event_id, position, name, value) VALUES(?1, ?2, ?3, ?4)",
                          -1, &par, nullptr) != SQLITE_OK))
    error = sqlite3_errmsg(db_);
  if (error.empty()) {
    sqlite3_bind_int64(ev, 1, stamp);
    bindText(ev, 2, name);
    if (sqlite3_step(ev) != SQLITE_DONE) error = sqlite3_errmsg(db_);
  }
  // Read before the parameter inserts, each of which replaces the connection's last row id. After
  // an earlier error the value is unused, as the loop does not run.
  const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
  for (size_t i = 0; error.empty() && i < params.size(); ++i) {
    sqlite3_reset(par);
    sqlite3_bind_int64(par, 1, id);
    sqlite3_bind_int64(par, 2, static_cast<sqlite3_int64>(i));
    bindText(par, 3, params[i].name);
    const ParamValue& v = params[i].value;
    if (const auto* s = std::get_if<std::string>(&v))
      bindText(par, 4, *s);
    else if (const auto* n = std::get_if<int64_t>(&v))
      sqlite3_bind_int64(par, 4, *n);
    else
      sqlite3_bind_double(par, 4, std::get<double>(v));  // NaN becomes NULL
    if (sqlite3_step(par) != SQLITE_DONE) error = sqlite3_errmsg(db_);
  }
  // Finalizing null does nothing, so this also covers a failed prepare. The error text has already
  // been copied.
  sqlite3_finalize(ev);
  sqlite3_finalize(par);
  if (error.empty() && !exec(db_, "COMMIT")) error = sqlite3_errmsg(db_);
  // Undoes a partly written event, so an event is stored with all its parameters or not at all.
  // The first error is the one returned; the result of the rollback is ignored.
  if (!error.empty()) exec(db_, "ROLLBACK");
  return error;
}

std::vector<StoredEvent> AnalyticsSdk::events() const {
  std::vector<StoredEvent> out;
  std::lock_guard lock(dbMutex_);
  sqlite3_stmt* st = nullptr;
  if (!db_ ||
      sqlite3_prepare_v2(db_,
                         "SELECT e.id, e.utc_millis, e.name, p.position, p.name, p.value FROM events e"
                         " LEFT JOIN params p ON p.event_id = e.id ORDER BY e.id, p.position",
                         -1, &st, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(st, 0);
    // Sorting by event id keeps an event's rows together, so comparing with the last entry is
    // enough: two parameters of event 7 give two rows but one StoredEvent.
    if (out.empty() || out.back().id != id)
      out.push_back(StoredEvent{id, sqlite3_column_int64(st, 1), columnText(st, 2), {}});
    // The position column tells this case apart because it is NOT NULL in the table. The value
    // column could not, as it is also NULL for a stored NaN.
    if (sqlite3_column_type(st, 3) == SQLITE_NULL) continue;  // an event without parameters
    Parameter p{columnText(st, 4), {}};
    switch (sqlite3_column_type(st, 5)) {
      case SQLITE_INTEGER:
        p.value = static_cast<int64_t>(sqlite3_column_int64(st, 5));
        break;
      case SQLITE_FLOAT:
        p.value = sqlite3_column_double(st, 5);
        break;
      // Reverses the binding in store, where SQLite turns NaN into NULL.
      case SQLITE_NULL:
        p.value = std::numeric_limits<double>::quiet_NaN();
        break;
      default:
        p.value = columnText(st, 5);
    }
    out.back().params.push_back(std::move(p));
  }
  sqlite3_finalize(st);
  return out;
}

void AnalyticsSdk::clear() {
  std::lock_guard lock(dbMutex_);
  // Parameters go first, so stopping between the two statements leaves no parameter without its
  // event. AUTOINCREMENT keeps counting, so ids of deleted events are not reused.
  if (db_) exec(db_, "DELETE FROM params; DELETE FROM events");
}

}  // namespace engine::sdk
