#pragma once
// The persistent key-value settings store. Writes go to memory and are visible at once; Save() writes the
// pending changes to the SQLite file in one transaction. The whole file is read at open.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/sqlite_file.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultBusyWait{5000};

  // Opens or creates the store file. A file that cannot be read as a store (not a database, wrong schema,
  // corrupt) is renamed aside to "<name>.corrupt-<yyyyMMdd-HHmmss>" and reported, and the store starts empty.
  // Entries that cannot be read (an unknown kind, a value out of range) are skipped and reported, and the
  // file as it was is copied to "<name>.bad-rows-<yyyyMMdd-HHmmss>" before they are dropped from it. A file
  // another program holds is waited for, up to `busyWait` at a time (here and in Save). Throws
  // std::runtime_error naming the file when it stays busy or cannot be opened at all: the game never runs on
  // an empty store in place of a file it could not reach. An empty path keeps everything in memory.
  explicit SettingsStore(std::filesystem::path file = {},
                         std::chrono::milliseconds busyWait = kDefaultBusyWait);
  ~SettingsStore();  // does not save; the engine calls Save() at quit
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A key holds one value of one kind; reading it as another kind gives the default.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes pending changes in one transaction; on failure logs an error, keeps them pending, returns false.
  bool Save();
  bool hasUnsavedChanges() const { return clearAll_ || !dirty_.empty(); }

  enum class Kind { Int, Float, String };
  struct Entry {
    std::string key;
    Kind kind;
    int i;
    float f;
    std::string s;
  };
  std::vector<Entry> entries() const;  // sorted by key

  const std::filesystem::path& file() const { return file_; }
  // Where an unreadable file was moved at open, if it was.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }
  // Where the file was copied at open because some of its entries were skipped, if it was.
  const std::optional<std::filesystem::path>& copiedAside() const { return copiedAside_; }

 private:
  using Value = std::variant<int, float, std::string>;  // index matches Kind
  enum class OpenResult { Ok, Unreadable, Busy, Failed };
  OpenResult openAndLoad(std::string& why);
  void closeDb();
  std::string readEntry(sqlite3_stmt* row, const std::string& key);  // why the row is bad, or ""
  std::optional<std::filesystem::path> copyAside();
  void set(const std::string& key, Value v);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::map<std::string, Value> values_;
  std::set<std::string> dirty_;  // keys written or deleted since the last Save
  bool clearAll_ = false;        // DeleteAll since the last Save
  std::optional<std::filesystem::path> movedAside_;
  std::optional<std::filesystem::path> copiedAside_;
  SqliteBusyWait busyWait_;
};

}  // namespace engine
