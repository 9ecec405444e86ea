#pragma once
// A game process started on a script, its standard output on a pipe read as it comes, killed or awaited.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A game started on a script, its standard output on a pipe read as it comes.
class Game {
 public:
  // `prepare` runs in the child between fork and exec: only calls safe there (setrlimit, signal, setuid).
  Game(const fs::path& save, const fs::path& script, const fs::path& errors,
       std::vector<std::string> extra = {}, const std::function<void()>& prepare = {}) {
    std::vector<std::string> args = {BARRICADE_BINARY, "--assets", BARRICADE_ASSETS_DIR, "--save-dir",
                                     save.string(),    "--script", script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      if (err >= 0) dup2(err, 2);
      if (prepare) prepare();
      execv(argv[0], argv.data());
      _exit(127);
    }
    ::close(fds[1]);
    if (err >= 0) ::close(err);
    out_ = fds[0];
  }
  ~Game() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }
  // Reads what the game printed until `until`, or until it has printed `lines` lines, or closed its output.
  void read(Clock::time_point until, size_t lines = SIZE_MAX) {
    while (out_ >= 0 && lineCount() < lines) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left < 0) return;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {
        ::close(out_);
        out_ = -1;
        return;
      }
      text_.append(buf, static_cast<size_t>(n));
    }
  }
  // Kills the game and reads what it printed before it died. Returns the raw wait status.
  int killNow() {
    kill(pid_, SIGKILL);
    const int status = wait();
    read(Clock::time_point::max());
    return status;
  }
  // Waits for the game to end by itself; returns its exit status, or -1 when it did not exit normally.
  int finish() {
    read(Clock::time_point::max());
    const int status = wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return pid_; }
  const std::string& text() const { return text_; }
  size_t lineCount() const { return static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')); }

 private:
  int wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_support
