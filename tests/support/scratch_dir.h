#pragma once
// Helpers for platform tests: a temporary folder removed afterwards, and a log capture.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/log.h"

namespace engine::test {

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

 private:
  std::filesystem::path path_;
};

// Collects every line logged while it lives; keeps stderr quiet meanwhile.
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

  std::vector<std::string> errors() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.type == LogType::Error) out.push_back(l.message);
    return out;
  }

 private:
  int id_ = 0;
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace engine::test
