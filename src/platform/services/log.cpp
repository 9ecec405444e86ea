#include "platform/services/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/services/safe_file.h"
#include "platform/services/save_dir.h"
#include "platform/services/text.h"

namespace engine {
namespace {

// Shared between the list and the snapshots in dispatch, so fn outlives its removal from the list
// until a running call is done.
struct SubscriberSlot {
  int id = 0;
  Log::Subscriber fn;
  bool removed = false;                  // guarded by State::subsMutex
  std::vector<std::thread::id> callers;  // threads inside fn right now; one entry per nested call
};

struct State {
  std::mutex outMutex;  // file, stderr flag, recent lines
  std::FILE* file = nullptr;
  bool toStderr = true;
  std::deque<LogLine> recent;

  std::mutex subsMutex;
  std::condition_variable subsIdle;
  std::vector<std::shared_ptr<SubscriberSlot>> subs;
  int nextId = 1;
};

// Never destroyed: threads and static destructors may still log during exit.
State& state() {
  static State* s = new State;
  return *s;
}

// A subscriber that logs gets its own line back; past this depth lines are still written but not dispatched,
// so a subscriber that logs every line cannot recurse forever.
constexpr int kMaxDispatchDepth = 4;
// Counted per thread, so nesting on one thread does not silence lines written by another.
thread_local int dispatchDepth = 0;

std::string utcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto secs = floor<seconds>(now);
  const auto ms = duration_cast<milliseconds>(now - secs).count();
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// The file's text also has the shell's quote, chaining, substitution and redirection bytes escaped, so a
// line read by a shell cannot run a command. Control bytes are escaped already.
std::string storedText(std::string_view msg) {
  static constexpr std::string_view kShell = "\"'`;$|&<>";
  if (msg.find_first_of(kShell) == std::string_view::npos) return std::string(msg);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(msg.size() + 16);
  for (char c : msg) {
    if (kShell.find(c) == std::string_view::npos) {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
    }
  }
  return out;
}

void emit(LogType type, std::string_view msg, std::string_view stackTrace) {
  State& s = state();
  std::lock_guard lock(s.outMutex);
  const std::string_view label = Log::typeLabel(type);
  if (s.toStderr) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(label.size()), label.data(),
                 static_cast<int>(msg.size()), msg.data());
    if (!stackTrace.empty())
      std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
  }
  if (s.file) {
    const std::string stamp = utcTimestamp();
    const std::string stored = storedText(msg);
    std::fprintf(s.file, "%s [%.*s] %s\n", stamp.c_str(), static_cast<int>(label.size()), label.data(),
                 stored.c_str());
    if (!stackTrace.empty())
      std::fprintf(s.file, "%s\n", storedText(text::escapeControl(stackTrace)).c_str());
    std::fflush(s.file);  // a crash right after must not lose the line
  }
  s.recent.push_back(LogLine{type, std::string(msg)});
  while (s.recent.size() > Log::kRecentLines) s.recent.pop_front();
}

// Works on a copy of the list, so callbacks may change it during the loop. A subscriber added
// meanwhile first hears the next line.
void dispatch(LogType type, std::string_view msg, std::string_view stackTrace) {
  State& s = state();
  std::vector<std::shared_ptr<SubscriberSlot>> snapshot;
  {
    std::lock_guard lock(s.subsMutex);
    if (s.subs.empty()) return;
    snapshot = s.subs;
  }
  const std::string message(msg);
  const std::string trace(stackTrace);
  const auto self = std::this_thread::get_id();
  ++dispatchDepth;
  for (auto& slot : snapshot) {
    {
      std::lock_guard lock(s.subsMutex);
      // The check and the entry in callers share one lock: unsubscribe either finds this call and
      // waits for it, or has set removed first and the slot is skipped.
      if (slot->removed) continue;
      slot->callers.push_back(self);
    }
    try {
      slot->fn(message, trace, type);
    } catch (...) {
      // A failing subscriber must not take the writer down with it.
    }
    {
      std::lock_guard lock(s.subsMutex);
      // Reached after a throw as well, or unsubscribe would wait forever. Removes a single entry,
      // because an outer call of the same slot on this thread may still be running.
      slot->callers.erase(std::find(slot->callers.begin(), slot->callers.end(), self));
    }
    s.subsIdle.notify_all();
  }
  --dispatchDepth;
}

}  // namespace

std::string_view Log::typeLabel(LogType type) {
  switch (type) {
    case LogType::Error:
      return "error";
    case LogType::Assert:
      return "assert";
    case LogType::Warning:
      return "warning";
    case LogType::Log:
      return "info";
    case LogType::Exception:
      return "exception";
  }
  return "info";
}

void Log::info(std::string_view msg) {
  write(LogType::Log, msg);
}
void Log::warning(std::string_view msg) {
  write(LogType::Warning, msg);
}
void Log::error(std::string_view msg) {
  write(LogType::Error, msg);
}

void Log::write(LogType type, std::string_view msg, std::string_view stackTrace) {
  // Escaped once here, so no name or value can forge a line in stderr, the file or a subscriber.
  const std::string line = text::escapeControl(msg);
  emit(type, line, stackTrace);
  // With one subscriber that logs every line, a single write yields five written lines, of which
  // four are dispatched.
  if (dispatchDepth < kMaxDispatchDepth) dispatch(type, line, stackTrace);
}

int Log::subscribe(Subscriber s) {
  State& st = state();
  auto slot = std::make_shared<SubscriberSlot>();
  slot->fn = std::move(s);
  std::lock_guard lock(st.subsMutex);
  slot->id = st.nextId++;
  st.subs.push_back(std::move(slot));
  // Still under the lock, so back() is the slot just added and not another thread's.
  return st.subs.back()->id;
}

// An unknown or already removed id does nothing. The caller must not hold a lock that the
// subscriber needs, or the wait cannot end.
void Log::unsubscribe(int id) {
  State& st = state();
  std::unique_lock lock(st.subsMutex);
  auto it = std::find_if(st.subs.begin(), st.subs.end(), [id](auto& slot) { return slot->id == id; });
  if (it == st.subs.end()) return;
  std::shared_ptr<SubscriberSlot> slot = *it;
  st.subs.erase(it);
  slot->removed = true;
  const auto self = std::this_thread::get_id();
  // Entries of this thread are ignored: a subscriber removing itself would otherwise wait for its
  // own return.
  st.subsIdle.wait(lock, [&] {
    return std::all_of(slot->callers.begin(), slot->callers.end(), [&](auto t) { return t == self; });
  });
}

void Log::openFile(const std::filesystem::path& file) {
  makePrivateFile(file);
  std::string why;
  std::FILE* f = nullptr;
  if (const int fd = openFolderFile(file, O_WRONLY | O_APPEND | O_CREAT, 0600, why); fd >= 0) {
    f = ::fdopen(fd, "a");
    if (!f) {
      why = std::strerror(errno);
      ::close(fd);
    }
  }
  {
    std::lock_guard lock(state().outMutex);
    if (state().file) std::fclose(state().file);
    state().file = f;
  }
  if (!f)
    error("Cannot open log file " + file.string() + " (" + why + "); the game goes on without a log file");
}

void Log::closeFile() {
  std::lock_guard lock(state().outMutex);
  if (state().file) std::fclose(state().file);
  state().file = nullptr;
}

void Log::setStderr(bool on) {
  std::lock_guard lock(state().outMutex);
  state().toStderr = on;
}

std::vector<LogLine> Log::recent() {
  std::lock_guard lock(state().outMutex);
  return {state().recent.begin(), state().recent.end()};
}

void Log::clearRecent() {
  std::lock_guard lock(state().outMutex);
  state().recent.clear();
}

}  // namespace engine
