#pragma once
// The in-game text log with its on/off switch. Off unless something calls Initialize(); the game never does.
// Guarded by one lock: advert callbacks may log from other threads.
#include <functional>
#include <sstream>
#include <string>

class SimpleLogger {
 public:
  using LogUpdate = std::function<void()>;

  static void Initialize();
  static bool IsInitialized();
  // Buffers "\n" + message and writes it to the developer log (information level).
  static void AddLog(const std::string& message);
  // The same at error level.
  static void AddLogError(const std::string& message);
  template <class T>
  static void AddLog(const T& message) {
    AddLog(textOf(message));
  }
  template <class T>
  static void AddLogError(const T& message) {
    AddLogError(textOf(message));
  }
  static std::string GetLogs();
  static void ClearLogs();
  // Called after each accepted line (on the thread that logged it).
  static void setOnLogUpdate(LogUpdate callback);
  // Back to the start-up state (off, empty, no callback), so tests leave the process as they found it.
  static void resetForTests();

 private:
  template <class T>
  static std::string textOf(const T& message) {
    std::ostringstream s;
    s << message;
    return s.str();
  }
  static void add(const std::string& message, bool error);
};
