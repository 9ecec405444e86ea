#pragma once
// Stand-in for the mobile analytics SDK. Nothing leaves the machine: events are checked against the rules the
// real service enforces and kept in a local SQLite file, so the game's analytics code runs and can be tested.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/owned.h"
#include "platform/services/sqlite_file.h"

struct sqlite3;

namespace engine::sdk {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther
};
std::string_view statusName(DependencyStatus s);  // "Available", "UnavailableDisabled", ...
std::optional<DependencyStatus> parseStatus(std::string_view name);

using ParamValue = std::variant<std::string, int64_t, double>;
struct Parameter {
  std::string name;
  ParamValue value;
  bool operator==(const Parameter&) const = default;
};
struct StoredEvent {
  int64_t id;
  int64_t utcMillis;
  std::string name;
  std::vector<Parameter> params;
};

class AnalyticsSdk {
 public:
  static constexpr size_t kMaxNameLength = 40;
  static constexpr size_t kMaxParams = 25;
  static constexpr size_t kMaxTextLength = 100;  // characters, not bytes

  static constexpr std::chrono::milliseconds kDefaultBusyWait{5000};

  // Events are kept in `file` (SQLite); an empty path keeps them in memory. `utcMillis` stamps events
  // (default: the system clock). A file that is not an analytics store (not a database, corrupt, other
  // tables) is renamed aside to "<name>.corrupt-<yyyyMMdd-HHmmss>" and reported, and a fresh one started. A
  // file another program holds is waited for, up to `busyWait`; one that stays busy or cannot be opened is
  // reported and events are kept in memory this session.
  explicit AnalyticsSdk(std::filesystem::path file = {}, std::function<int64_t()> utcMillis = {},
                        std::chrono::milliseconds busyWait = kDefaultBusyWait);
  ~AnalyticsSdk();  // results of checks still pending are never delivered
  AnalyticsSdk(const AnalyticsSdk&) = delete;
  AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

  void setCheckResult(DependencyStatus s);            // default Available
  void setCheckLatency(std::chrono::milliseconds d);  // default 30 ms
  // Main thread. After the latency of the engine's real time (virtual time headless) `onResult` runs on the
  // main thread at the start of a later frame, through the engine's SdkClock, unless `owner` or this SDK is
  // gone by then. An engine without that clock gets an error line and no result.
  void CheckAndFixDependenciesAsync(Owner owner, std::function<void(DependencyStatus)> onResult);

  // Names: 1-40 letters, digits and underscores, starting with a letter. At most 25 parameters; text values
  // UTF-8 of at most 100 characters. A violating event is refused with one error line and nothing is stored.
  bool LogEvent(const std::string& name, const std::vector<Parameter>& params);
  std::vector<StoredEvent> events() const;  // in logging order, value kinds as logged
  void clear();

  // Where an unreadable file was moved at open, if it was.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

 private:
  enum class OpenResult { Ok, Unreadable, Failed };
  OpenResult openFile(const std::filesystem::path& file, std::string& why);
  void openMemory();
  std::string store(int64_t stamp, const std::string& name,
                    const std::vector<Parameter>& params);  // error or ""

  SqliteBusyWait busyWait_;
  std::optional<std::filesystem::path> movedAside_;
  sqlite3* db_ = nullptr;
  mutable std::mutex dbMutex_;
  std::function<int64_t()> utcMillis_;

  DependencyStatus checkResult_ = DependencyStatus::Available;
  std::chrono::milliseconds checkLatency_{30};
  Lifetime lifetime_;
};

}  // namespace engine::sdk
