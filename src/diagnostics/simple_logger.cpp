/*
 * Keeps a text buffer, its on/off switch and one listener behind a single mutex. Both severities
 * go through the same append step, which copies the listener while locked and runs it after
 * release, so a listener can read or clear the buffer without deadlocking. While the switch is
 * off, information lines are dropped and errors reach the engine's log alone.
 */
#include "diagnostics/simple_logger.h"

#include <mutex>

#include "platform/services/log.h"

namespace {
std::mutex lock;
bool initialized = false;
std::string logMessage;
SimpleLogger::LogUpdate onLogUpdate;
}  // namespace

void SimpleLogger::Initialize() {
  std::lock_guard<std::mutex> g(lock);
  initialized = true;
}

bool SimpleLogger::IsInitialized() {
  std::lock_guard<std::mutex> g(lock);
  return initialized;
}

void SimpleLogger::AddLog(const std::string& message) {
  add(message, false);
}

void SimpleLogger::AddLogError(const std::string& message) {
  add(message, true);
}

void SimpleLogger::add(const std::string& message, bool error) {
  LogUpdate callback;
  bool on = false;
  {
    std::lock_guard<std::mutex> g(lock);
    on = initialized;
    if (on) {
      logMessage += "\n";
      logMessage += message;
      // Copied under the lock, so another thread replacing the listener can't destroy the function
      // while it runs below.
      callback = onLogUpdate;
    }
  }
  // With the in-game log off an advert failure still reaches the engine's log (standard error, the file).
  if (!on) {
    if (error) engine::Log::error(message);
    return;
  }
  if (error)
    engine::Log::error(message);
  else
    engine::Log::info(message);
  if (callback) callback();
}

std::string SimpleLogger::GetLogs() {
  std::lock_guard<std::mutex> g(lock);
  return logMessage;
}

void SimpleLogger::ClearLogs() {
  std::lock_guard<std::mutex> g(lock);
  logMessage.clear();
}

void SimpleLogger::setOnLogUpdate(LogUpdate callback) {
  std::lock_guard<std::mutex> g(lock);
  onLogUpdate = std::move(callback);
}

void SimpleLogger::resetForTests() {
  std::lock_guard<std::mutex> g(lock);
  initialized = false;
  logMessage.clear();
  onLogUpdate = nullptr;
}
