#pragma once
// Helpers every test shares: a temporary folder removed afterwards, a log capture and a scoped log
// subscriber. Each undoes its change in its destructor, so a failing assertion leaves the process as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/log.h"

namespace engine::test {

// The whole content of a file, or "" when there is none.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "barricade-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file below the folder, making its parent folders.
  void write(const std::string& relative, const std::string& text) const {
    const auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

 private:
  std::filesystem::path path_;
};

// A log subscriber removed when this goes out of scope (removing it twice is harmless).
class ScopedSubscriber {
 public:
  explicit ScopedSubscriber(Log::Subscriber s) : id_(Log::subscribe(std::move(s))) {}
  ~ScopedSubscriber() { Log::unsubscribe(id_); }
  ScopedSubscriber(const ScopedSubscriber&) = delete;
  ScopedSubscriber& operator=(const ScopedSubscriber&) = delete;
  int id() const { return id_; }

 private:
  int id_;
};

// Collects every line logged while it lives, from any thread; keeps stderr quiet meanwhile.
class LogCapture {
 public:
  LogCapture() {
    Log::setStderr(false);
    id_ = Log::subscribe([this](const std::string& msg, const std::string&, LogType type) {
      std::lock_guard lock(mutex_);
      lines_.push_back({type, msg});
    });
  }
  ~LogCapture() {
    Log::unsubscribe(id_);
    Log::setStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> messages(LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.type == type) out.push_back(l.message);
    return out;
  }
  std::vector<std::string> errors() const { return messages(LogType::Error); }
  std::vector<std::string> warnings() const { return messages(LogType::Warning); }

 private:
  int id_ = 0;
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace engine::test
