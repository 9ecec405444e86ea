// barricade: the desktop game by default, or --headless for automation, tests and benchmarks.
// Exit statuses: 0 done, 1 a failure while running (a script line, a write, a scene that does not load),
// 2 a bad option or script value (nothing has run), 128+N stopped by signal N (the settings saved).
// A failed save of the settings at quit is status 1, whatever ended the run.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/autopilot.h"
#include "desktop_plugin.h"
#include "diagnostics/simple_logger.h"
#include "diagnostics/soak_monkey.h"
#include "platform/automation/automation.h"
#include "platform/automation/replay.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_profile.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"

namespace {

using engine::RuntimeOptions;

// Applies a value to the options; returns what is wrong with it, empty when it is fine.
using Apply = std::function<std::string(RuntimeOptions&, const std::string&)>;

// These choices sit beside RuntimeOptions, not in it. The table's apply functions set them while
// main parses, and main, run and play read them afterwards, so nothing may read them before
// parsing ends.
bool logAds = false;                                          // --log-ads
bool autopilot = false;                                       // --autopilot
std::optional<std::filesystem::path> recordFile, replayFile;  // --record, --replay

// Optional because 0 is a valid seed: no value means no soak run. soakSeconds is read just when a
// seed is set.
std::optional<uint64_t> soakSeed;  // --soak
double soakSeconds = 120;          // --soak-seconds

// One row of the command line, used both for parsing and for --help. An empty `value` tells main
// not to consume the next argument, and apply then gets an empty string. A null `apply` marks an
// option that main handles itself before it looks in the table.
struct Option {
  std::string name;
  std::string value;  // what the value is, as --help shows it; empty for a flag
  std::string help;
  Apply apply;
};

// The same limit as automation uses. The help texts spell it out as 604800 and a week, so they
// have to change along with it.
constexpr double kMaxSeconds = engine::Automation::kMaxSeconds;

// The whole string must be the number: "1.5s" stops at the s and is refused, and so is an empty
// string. from_chars also accepts "inf" and "nan", which isfinite turns away. `out` can be written
// even when the result is false, so callers use it only on success.
bool toDouble(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool toInt(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Seconds from `min` to one week.
Apply seconds(double min, std::function<void(RuntimeOptions&, double)> set) {
  // Captures by copy, because the returned function lives on in the static option table long after
  // `min` and `set` have gone.
  return [min, set](RuntimeOptions& o, const std::string& v) -> std::string {
    double d = 0;
    // Both ends are allowed: with a minimum of 1, "1" passes and "0.5" does not. The message
    // prints the minimum as an int, so a fractional minimum would be shown cut down to its whole
    // part.
    if (!toDouble(v, d) || d < min || d > kMaxSeconds)
      return "needs seconds from " + std::to_string(static_cast<int>(min)) + " to " +
             std::to_string(static_cast<int>(kMaxSeconds)) + " (one week), not \"" + v + "\"";
    set(o, d);
    return "";
  };
}

std::string join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Finds the status names by counting up from 0 until a name equals the one before it. This relies
// on statusName giving the last name again for a value past the end, and on no two neighbouring
// statuses sharing a name, which would cut the list short.
std::vector<std::string> analyticsStatuses() {
  std::vector<std::string> names;
  for (int i = 0;; ++i) {
    std::string n(engine::sdk::statusName(static_cast<engine::sdk::DependencyStatus>(i)));
    if (!names.empty() && n == names.back()) break;  // past the last, the name repeats
    names.push_back(n);
  }
  return names;
}

const std::vector<Option>& optionTable() {
  // Built once, on the first call, and never changed, so the Option pointers main takes into it
  // stay valid. The status list in the --analytics help is also put together at that moment.
  static const std::vector<Option> table = {
      {"--headless", "", "run without a window on a virtual clock (automation, tests, benchmarks)",
       [](RuntimeOptions& o, const std::string&) {
         o.headless = true;
         return std::string();
       }},
      {"--script", "FILE", "run an automation script (- reads standard input); implies --headless",
       [](RuntimeOptions& o, const std::string& v) {
         // Only the name is kept here. main opens and parses the script after all the options are
         // accepted, so a later bad option is reported without reading any input.
         o.script = v;
         o.headless = true;
         return std::string();
       }},
      {"--save-dir", "DIR",
       "settings, analytics and log folder (default $XDG_DATA_HOME/barricade, else ~/.local/share/barricade)",
       [](RuntimeOptions& o, const std::string& v) {
         if (v.empty()) return std::string("needs a folder");
         o.saveDir = v;
         return std::string();
       }},
      {"--assets", "DIR", "content folder (default: assets beside the binary)",
       [](RuntimeOptions& o, const std::string& v) {
         // With the error_code overload, a path that is missing or can't be examined gives false
         // and the message below, not an exception. main applies options outside its try block.
         std::error_code ec;
         if (!std::filesystem::is_directory(v, ec)) return "\"" + v + "\" is not a folder";
         o.assetsDir = v;
         return std::string();
       }},
      {"--clock", "YYYY-MM-DDTHH:MM:SS", "headless local time",
       [](RuntimeOptions& o, const std::string& v) {
         // Parsed here only to check it; the option keeps the text itself.
         if (!engine::DateTime::parse(v))
           return "\"" + v + "\" is not a date and time like 2025-03-05T14:00:00";
         o.clock = v;
         return std::string();
       }},
      {"--ads", "PROFILE",
       "advert network behaviour, kept for later runs: normal, all=fill, none, or terms such as "
       "admob=nofill,applovin=fill:latency=2,admob.rewarded=skip",
       [](RuntimeOptions& o, const std::string& v) {
         std::string error;
         if (!engine::sdk::AdProfile::parse(v, error)) return error;
         o.adsProfile = v;
         return std::string();
       }},
      {"--analytics", "STATUS", "analytics dependency check result (" + join(analyticsStatuses()) + ")",
       [](RuntimeOptions& o, const std::string& v) {
         if (!engine::sdk::parseStatus(v))
           return "unknown status \"" + v + "\" (there is: " + join(analyticsStatuses()) + ")";
         o.analyticsStatus = v;
         return std::string();
       }},
      {"--scene", "NAME",
       "start as usual, then load NAME (from the build list) after the splash scene's first frame",
       [](RuntimeOptions& o, const std::string& v) {
         // The name can't be checked yet, since the build list comes from the engine. play looks
         // it up once there is a runtime and reports an unknown scene with status 2.
         o.startScene = v;
         return std::string();
       }},
      {"--frame-dt", "SECONDS", "headless frame step, 0.0001 to 1 (default 1/60)",
       [](RuntimeOptions& o, const std::string& v) -> std::string {
         double d = 0;
         // The lower bound also keeps --run-for finite: play adds this step to its elapsed time
         // each frame, and a step of 0 would never reach the limit.
         if (!toDouble(v, d) || d < 0.0001 || d > 1)
           return "needs seconds from 0.0001 to 1, not \"" + v + "\"";
         o.frameDt = d;
         return "";
       }},
      {"--run-for", "SECONDS", "without a script: run this long, then quit (at most 604800, a week)",
       seconds(0, [](RuntimeOptions& o, double d) { o.runFor = d; })},
      {"--phone", "", "headless: pose as a phone so touch paths run",
       [](RuntimeOptions& o, const std::string&) {
         o.posePhone = true;
         return std::string();
       }},
      {"--safe-area", "L,T,R,B",
       "pixels a notch or rounded corners take off the left, top, right and bottom edges (default none)",
       [](RuntimeOptions& o, const std::string& v) {
         std::array<int, 4> insets{};
         size_t start = 0;
         // Takes one field per edge. For "86,0,86,43" the first three end at the commas at 2, 4
         // and 7, and the last runs to the end of the text. Too few commas give npos and are
         // refused; a fifth number leaves "43,5" in the last field, which toInt refuses. `start`
         // never passes the end of the text inside the loop, so substr does not throw.
         for (size_t i = 0; i < insets.size(); ++i) {
           size_t end = i + 1 < insets.size() ? v.find(',', start) : v.size();
           if (end == std::string::npos || !toInt(v.substr(start, end - start), insets[i]) || insets[i] < 0 ||
               insets[i] > 8192)
             return "needs four pixel counts from 0 to 8192 such as 86,0,86,43, not \"" + v + "\"";
           start = end + 1;
         }
         // Stored only after all four fields have passed, so a bad value leaves the option as it
         // was.
         o.safeArea = insets;
         return std::string();
       }},
      {"--log-ads", "", "switch the in-game log on, so the advert lines are logged",
       [](RuntimeOptions&, const std::string&) {
         logAds = true;
         return std::string();
       }},
      {"--autopilot", "", "drive every level with the autopilot, through the HUD's controls",
       [](RuntimeOptions&, const std::string&) {
         autopilot = true;
         return std::string();
       }},
      {"--record", "FILE",
       "write what drives the run (start state, every frame's input) to FILE for --replay; FILE is new or a "
       "recording, outside the save folder",
       [](RuntimeOptions&, const std::string& v) { return (recordFile = v, std::string()); }},
      {"--replay", "FILE", "play a --record file headless in an empty save folder; status 1 if it diverges",
       [](RuntimeOptions&, const std::string& v) { return (replayFile = v, std::string()); }},
      {"--soak", "SEED",
       "play as the soak monkey from this seed, checking the game after every frame (docs/soak.md)",
       [](RuntimeOptions& o, const std::string& v) -> std::string {
         uint64_t seed = 0;
         // Parsed as unsigned, so the full 64-bit range is accepted, while "-1", a fraction or
         // trailing text is refused.
         auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
         if (r.ec != std::errc() || r.ptr != v.data() + v.size())
           return "needs a whole number, not \"" + v + "\"";
         soakSeed = seed;
         // Needed for the soak to be reached at all: play opens the window for a run that is not
         // headless before it looks at the seed.
         o.headless = true;
         return "";
       }},
      {"--soak-seconds", "SECONDS", "how long the soak monkey plays (default 120, at most 604800)",
       seconds(1, [](RuntimeOptions&, double d) { soakSeconds = d; })},
      {"--quiet", "", "no log lines on standard error",
       [](RuntimeOptions& o, const std::string&) {
         o.logToStderr = false;
         return std::string();
       }},
      {"--window", "WxH", "window size, 160x120 to 7680x4320 (default 1280x720)",
       [](RuntimeOptions& o, const std::string& v) -> std::string {
         size_t x = v.find('x');
         int w = 0, h = 0;
         // The npos test has to come first, because x + 1 would wrap round to 0 without an 'x'.
         // The split is at the first 'x', so "1280x720x60" leaves "720x60" as the height and is
         // refused.
         if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) || w < 160 ||
             h < 120 || w > 7680 || h > 4320)
           return "needs a size from 160x120 to 7680x4320 like 1280x720, not \"" + v + "\"";
         o.windowWidth = w;
         o.windowHeight = h;
         return "";
       }},
      {"--fullscreen", "", "fullscreen window",
       [](RuntimeOptions& o, const std::string&) {
         o.fullscreen = true;
         return std::string();
       }},
      {"--screenshot", "FILE",
       "window: write a PNG of the frame shown at --at SECONDS (the folder must exist)",
       [](RuntimeOptions& o, const std::string& v) -> std::string {
         std::filesystem::path p(v);
         std::error_code ec;
         // A path ending in a slash, such as "shots/", has an empty file name.
         if (p.filename().empty()) return "needs a file name, not \"" + v + "\"";
         // A bare file name has no parent and goes in the current folder. Checking the folder now
         // reports a wrong one before the game runs, not when the picture is due.
         if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec))
           return "no folder " + p.parent_path().string();
         o.screenshot = p;
         return "";
       }},
      {"--at", "SECONDS", "when to take the screenshot (default 0, at most 604800)",
       seconds(0, [](RuntimeOptions& o, double d) { o.screenshotAt = d; })},
      {"--exit-after", "", "quit after the screenshot",
       [](RuntimeOptions& o, const std::string&) {
         o.exitAfterScreenshot = true;
         return std::string();
       }},
      {"--bench", "NAME",
       "run a desktop benchmark and print its figures (render; --screenshot keeps its last frame)",
       [](RuntimeOptions& o, const std::string& v) {
         // Not checked here; play hands the name to the desktop backend's bench, once that is
         // loaded.
         o.bench = v;
         return std::string();
       }},
      {"--help", "", "this text", nullptr},
  };
  return table;
}

void printUsage(std::ostream& out) {
  out << "usage: barricade [options]\n\n";
  for (const auto& o : optionTable()) {
    std::string left = o.name + (o.value.empty() ? "" : " " + o.value);
    // Pads the left column to 25 characters: "--headless" is 10 long and gets 15 spaces. Text of
    // 25 or more, such as the 27 of --clock with its value, gets a single space so that it never
    // runs into the help.
    out << "  " << left << std::string(left.size() < 25 ? 25 - left.size() : 1, ' ') << o.help << "\n";
  }
  out << "\nExit status: 0 done, 1 a failure while running, 2 a bad option or script value (nothing ran),\n"
         "128+N stopped by signal N (the settings are saved first; 1 when they could not be).\n\n"
         "Script commands:\n";
  for (const auto* c : engine::Automation::all()) out << "  " << c->usage << "\n";
}

// Returns the status as well as printing, so a caller can write `return usageError(...)`. It
// prints on standard error, which keeps standard output for results.
int usageError(const std::string& message) {
  std::cerr << "barricade: " << message << "\n(see barricade --help)\n";
  return 2;
}

// The whole of standard input; a stop signal ends the read (returns false). The input is polled a tenth of a
// second at a time, so a signal that lands just before a read still ends it.
bool readStdin(std::string& text) {
  char buf[4096];
  for (;;) {
    if (engine::Runtime::quitSignal()) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&p, 1, 100);
    // A timeout or an interrupted poll goes back to the top, where the stop signal is looked at
    // again. Any other result goes on to read, which then reports the data, the end of input or
    // the error.
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return true;  // an unreadable input reads as what came so far
    }
  }
}

// With BARRICADE_READY_LINE set, says once on standard error that the run has begun: a stop signal from then
// on saves what was set and exits 128+N. Tests that signal the game wait for it.
void tellReady() {
  // Both main, before it reads a script from standard input, and play, once the game has started,
  // call this; the flag keeps it to one line. The variable counts as set even when its value is
  // empty.
  static bool told = false;
  if (told || !std::getenv("BARRICADE_READY_LINE")) return;
  told = true;
  std::cerr << "barricade: ready" << std::endl;
}

// Meaningful only after a stop signal has arrived: SIGINT, 2, gives 130 and SIGTERM, 15, gives
// 143.
int signalStatus() {
  return 128 + engine::Runtime::quitSignal();
}

// Standard output closed or full is a failure, said on standard error.
int checkedOutput(int status) {
  // A stream stays failed once a write fails, so this also catches output lost earlier in the run,
  // not just in this flush. A status that already tells of a failure is kept: 0 becomes 1, but 2
  // stays 2.
  if (std::cout.flush()) return status;
  std::cerr << "barricade: cannot write to standard output\n";
  return status == 0 ? 1 : status;
}

int play(engine::Runtime& runtime, const std::vector<engine::ScriptLine>& script);

// Set by a destructor, which has no return value, and read by main after run has ended.
bool quitSaveFailed = false;  // the settings could not be saved at quit: status 1

// Saves the settings when the run ends, however it ends; says so, naming the file, when that save fails.
struct SaveAtQuit {
  engine::Runtime& runtime;
  // Being a destructor, this also runs on an early return and while an exception from play unwinds
  // to main.
  ~SaveAtQuit() {
    if (runtime.saveAtQuit()) return;
    quitSaveFailed = true;
    std::cerr << "barricade: the settings could not be saved to " << runtime.settings().file().string()
              << " at quit";
    if (int signal = engine::Runtime::quitSignal()) std::cerr << " (stopped by signal " << signal << ")";
    std::cerr << ": what was set since the last save is lost\n";
  }
};

int run(RuntimeOptions& options, const std::vector<engine::ScriptLine>& script) {
  if (logAds) SimpleLogger::Initialize();
  // A replay gets the options and not a runtime: it returns before this function creates one, so
  // neither the save at quit nor the recorder below applies to it.
  if (replayFile) return engine::Replay::play(options, *replayFile, std::cout, std::cerr);
  engine::Runtime runtime(options);
  // Locals are destroyed in reverse order, so this must stay between the runtime and the recorder.
  // Moved above the runtime it would save through a dead reference.
  SaveAtQuit saveAtQuit{runtime};  // after the recording has finished, before the runtime goes
  if (autopilot) Autopilot::of(runtime.engine()).setOn(true);
  std::string error;
  auto recorder = recordFile ? engine::Recorder::open(runtime, *recordFile, error) : nullptr;
  // Returning from here still runs the save at quit, since saveAtQuit already exists.
  if (recordFile && !recorder) return usageError("--record: " + error);
  int status = play(runtime, script);
  // finish is called whatever status play returned. If it fails, 0 becomes 1, while a higher
  // status such as 2 is kept.
  return recorder && !recorder->finish(std::cerr) ? std::max(status, 1) : status;
}

// Picks the one way this run goes, in order of precedence: benchmark, window, soak, script, then
// plain frames. A benchmark is looked at before headless, so --bench loads the desktop backend
// even with --headless.
int play(engine::Runtime& runtime, const std::vector<engine::ScriptLine>& script) {
  const RuntimeOptions& options = runtime.options();
  engine::Engine& engine = runtime.engine();
  // A negative index means the scene is not in the build list. The check comes before anything
  // starts, so a mistyped name still ends with status 2.
  if (options.startScene && engine.sceneIndexOf(*options.startScene) < 0) {
    std::vector<std::string> names;
    for (const auto& s : engine.buildList()) names.push_back(s.name);
    return usageError("--scene: no scene \"" + *options.startScene +
                      "\" in the build list (there is: " + join(names) + ")");
  }
  std::string why;
  if (options.bench) {
    if (!barricade::loadDesktop(why)) return usageError(why + "; so no desktop benchmarks");
    return engine::desktop::bench(runtime, *options.bench);
  }
  if (!options.headless) {
    if (!barricade::loadDesktop(why)) return usageError(why + "; use --headless");
    return engine::desktop::run(runtime);
  }
  if (soakSeed) return soak::play(runtime, *soakSeed, soakSeconds, std::cout);
  // Only the script and plain frame runs start the game here. The benchmark, window and soak
  // branches above have returned by now, each having been handed a runtime that play has not
  // started.
  if (!runtime.start()) {
    std::cerr << "barricade: the game could not start: " << engine.lastLoadError() << "\n";
    return 1;
  }
  tellReady();
  if (options.script) return engine::Automation::run(runtime, script, std::cout, std::cerr);
  double elapsed = 0;
  // Time is counted in frame steps, not by the wall clock: --run-for 1 with --frame-dt 0.25 draws
  // four frames, and --run-for 0 draws none. Without --run-for the loop lasts until the engine is
  // asked to quit.
  while (!engine.quitRequested() && (!options.runFor || elapsed < *options.runFor)) {
    runtime.frame();
    elapsed += options.frameDt;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop signal during the reading of a script from standard input is
  // already seen by readStdin.
  engine::Runtime::installSignalHandlers();
  RuntimeOptions options;
  options.executable = argv[0];
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Acts at once, so the options after it are not looked at, but a bad option before it is still
    // reported first.
    if (a == "--help" || a == "-h") {
      printUsage(std::cout);
      return checkedOutput(0);
    }
    const Option* option = nullptr;
    for (const auto& o : optionTable()) option = o.name == a ? &o : option;
    if (!option || !option->apply) return usageError("unknown option " + a);
    std::string value;
    if (!option->value.empty()) {
      if (i + 1 >= args.size()) return usageError(a + " needs " + option->value);
      // The next argument is taken as it stands, even when it looks like an option: "--script
      // --headless" names a file called --headless. `a` still refers to the option's name, as the
      // vector does not change.
      value = args[++i];
    }
    if (std::string e = option->apply(options, value); !e.empty()) return usageError(a + ": " + e);
  }
  // Checks between options wait until the whole line is parsed, so their order on it does not
  // matter. headless may have been set by --script or --soak, so those refuse --screenshot too.
  if (options.headless && (options.screenshot || options.exitAfterScreenshot))
    return usageError(
        "--screenshot works in the window; a script takes screenshots with its screenshot command");
  if (options.exitAfterScreenshot && !options.screenshot)
    return usageError("--exit-after needs --screenshot");
  if (replayFile && (recordFile || options.script || autopilot || options.runFor || options.bench))
    return usageError(
        "--replay takes everything from its file: no --record, --script, --autopilot, --run-for");
  if (soakSeed && recordFile)
    return usageError(
        "--soak does not take --record: a recording would leave out the monkey's played-in save and clock "
        "jumps, so it would not replay; the seed alone reproduces a soak run (docs/soak.md)");

  // A malformed script fails before anything runs.
  std::vector<engine::ScriptLine> script;
  if (options.script) {
    std::string error;
    bool ok = false;
    if (*options.script == "-") {
      std::string text;
      // Said before the read, which may wait a long time for input, so that a test can signal the
      // game while it waits. Nothing needs saving on that path, as no runtime exists yet.
      tellReady();
      if (!readStdin(text)) return signalStatus();
      std::istringstream in(text);
      ok = engine::Automation::parse(in, script, error);
    } else {
      std::ifstream in(*options.script);
      if (!in) return usageError("--script: cannot read " + options.script->string());
      ok = engine::Automation::parse(in, script, error);
    }
    if (!ok) {
      std::cerr << "barricade: " << options.script->string() << ": " << error << "\n";
      return 2;
    }
  }

  // Has to come after parsing, when the seed and the other options are settled, and before run
  // builds the runtime from them.
  if (soakSeed) soak::applyProfile(*soakSeed, options);

  int status = 1;
  // Catching here makes sure the stack unwinds, and with it that the save at quit runs; an
  // exception nobody catches may end the program without calling destructors.
  try {
    status = run(options, script);  // the runtime is gone, and the settings saved, when this returns
  } catch (const std::exception& e) {
    std::cerr << "barricade: " << e.what() << "\n";
    status = 1;
  }
  // Flushed only after run has returned, so that everything the run printed is covered. A failed
  // save or a stop signal then takes precedence in the lines below.
  status = checkedOutput(status);
  // Never 0, nor 128+N, which says the settings were saved.
  if (quitSaveFailed) return std::max(status, 1);
  // A stop signal cut the run short: say so in the status, whatever the remaining lines would have said.
  return engine::Runtime::quitSignal() ? signalStatus() : status;
}
