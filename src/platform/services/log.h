#pragma once
// The developer log: stderr, an optional file, a ring of recent lines and subscribers.
// Every call is thread-safe. Subscribers run on the thread that wrote the line, with no lock held.
// A message is one line everywhere: its control bytes are escaped ("\n", "\xNN") before it goes out.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct LogLine {
  LogType type;
  std::string message;
};

class Log {
 public:
  static void info(std::string_view msg);  // LogType::Log
  static void warning(std::string_view msg);
  static void error(std::string_view msg);
  static void write(LogType type, std::string_view msg, std::string_view stackTrace = {});

  using Subscriber =
      std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
  static int subscribe(Subscriber s);  // returns an id for unsubscribe
  // Once this returns the subscriber is never called again: it waits for calls in flight on other
  // threads. A subscriber may unsubscribe itself.
  static void unsubscribe(int id);

  // Appends "2026-12-23T10:00:00.123Z [info] text" lines (UTC); closes any previous file.
  static void openFile(const std::filesystem::path& file);
  static void closeFile();
  static void setStderr(bool on);  // default on: "[info] text"

  static constexpr size_t kRecentLines = 1000;
  static std::vector<LogLine> recent();  // oldest first
  static void clearRecent();

  static std::string_view typeLabel(LogType type);  // "info", "warning", "error", "assert", "exception"
};

}  // namespace engine
