#pragma once
// Headless automation scripts: one command a line, '#' starts a comment, "double quotes" group words.
// Every line is checked before anything runs (a malformed line or value exits with status 2); a failing
// command (expect-…, a scene that does not load, standard output closed) exits with status 1 and a message
// naming the line. Subsystems add their own commands with
// Automation::add (see the UI commands for tap, press, drag, expect-text...).
#include <functional>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class Runtime;
class SettingsStore;
class GameObject;

struct ScriptLine {
  int number = 0;
  std::string text;
  std::string command;
  std::vector<std::string> args;
};

// Thrown by a command that cannot hold; the runner reports it with the line.
class ScriptFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptContext {
 public:
  ScriptContext(Runtime& runtime, std::ostream& out) : runtime_(runtime), out_(out) {}
  Runtime& runtime() { return runtime_; }
  std::ostream& out() { return out_; }
  // Advances virtual time by whole frames of the runtime's frame step (at least one frame when seconds > 0).
  void advance(double seconds);
  void frames(long long n);
  // An active object by name or path; where several share the name, the topmost under a pointer at its
  // centre (as reported by the UI) is meant. Throws ScriptFailure naming the object when none is active.
  GameObject* object(const std::string& nameOrPath);
  // What the check commands (check-layout) found so far in this run; check-layout-summary reports it.
  long long findings = 0;

 private:
  Runtime& runtime_;
  std::ostream& out_;
};

struct ScriptCommand {
  std::string name;
  std::string usage;  // "wait SECONDS"
  int minArgs = 0;
  int maxArgs = 0;
  // Checks the arguments before the script runs; returns an error text, empty when they are fine.
  std::function<std::string(const std::vector<std::string>&)> check;
  std::function<void(ScriptContext&, const ScriptLine&)> run;
};

class Automation {
 public:
  static bool add(ScriptCommand command);
  static const ScriptCommand* find(const std::string& name);
  static std::vector<const ScriptCommand*> all();

  // Splits a line into words; returns false with an error for an unclosed quote.
  static bool tokenize(const std::string& line, std::vector<std::string>& words, std::string& error);
  // Parses a whole script; on a malformed line returns false and fills `error` with "line N: ...".
  static bool parse(std::istream& in, std::vector<ScriptLine>& lines, std::string& error);
  // Runs parsed lines. Returns 0, or 1 after a failure (reported on `err`); 2 before anything runs when a
  // `frames` count is more than a week of the run's frame step.
  static int run(Runtime& runtime, const std::vector<ScriptLine>& lines, std::ostream& out,
                 std::ostream& err);
  // Parses and runs a script held as text: 2 with the parse error as a line on `err` when it is malformed,
  // else as run.
  static int runText(Runtime& runtime, const std::string& text, std::ostream& out, std::ostream& err);

  // A scene dump line for one object; subsystems add their own fields (UI text, colour, rect...).
  static nlohmann::json describe(GameObject* g);
  static void addDescriber(std::function<void(GameObject*, nlohmann::json&)> fn);
  // Finds the topmost of several active objects sharing a name; the UI installs it.
  static inline std::function<GameObject*(const std::vector<GameObject*>&)> pickTopmost;

  // The longest `wait` (and drag, --run-for, --at): one week of game time, so a typo cannot hang a run for
  // years nor overflow the frame count.
  static constexpr double kMaxSeconds = 7 * 86400;
  // The most `frames` takes: one week at the default frame step; a run with a longer step holds a frame
  // count to one week of its own step before the script starts (status 2).
  static constexpr long long kMaxFrames = 7 * 86400 * 60;

  // Checks shared by commands; each returns an error naming the value, empty when it is fine.
  static std::string checkNumber(const std::string& s);  // finite
  static std::string checkFloat(const std::string& s);   // finite and within float range
  static std::string checkInt(const std::string& s);
  static std::string checkCount(const std::string& s);      // a whole number, 0 or more
  static std::string checkSeconds(const std::string& s);    // 0 to kMaxSeconds
  static std::string checkFrames(const std::string& s);     // a count from 0 to kMaxFrames
  static std::string checkTolerance(const std::string& s);  // finite, 0 or more
  static std::string checkBool(const std::string& s);
  // A file a script writes besides the save folder (a screenshot): a name ending in ".png", so no script
  // can write over a store, a log or a script of the game. The file itself is written through
  // writeNamedFile: exactly the named file, never through a link.
  static std::string checkPngFile(const std::string& s);
  // Every store entry as {"key", "type", "value"}, sorted by key: what `dump prefs` prints, one a line.
  static nlohmann::json storeEntries(const SettingsStore& store);
};

}  // namespace engine
