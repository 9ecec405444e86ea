// The headless binary as a script author sees it: exit statuses, messages and what reaches the save folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "support/run_game.h"

// Runs the built game as a child process on short scripts and judges it from outside. Plain runs
// go through runGame or runShell, which give back an exit status and the captured output; the
// signal tests need the process id, so signalWhileRunning spawns the game itself and talks to it
// over pipes. What was saved is mostly checked by a second run on the same TempDir whose script
// expects the value, so the order of runs within such a test matters. Across the tests, status 1
// goes with a failure while running and 2 with a script line or option refused up front.
extern char** environ;

namespace {

using testing_support::GameRun;
using testing_support::runGame;

// The binary through a shell command line (pipes, environment), standard error into the output.
GameRun runShell(const std::string& command) {
  // The command sits between single quotes, so it must not contain one itself. Bash is named
  // because callers use PIPESTATUS and here-strings, and the quotes keep the outer shell from
  // expanding them first. The redirection covers the whole bash, so standard error is captured
  // even from a stage whose standard output goes down a pipe.
  return testing_support::runCommand("bash -c '" + command + "' 2>&1");
}

std::string game(const testing_support::TempDir& dir) {
  // The path goes in unquoted, so a scratch folder with a space in its name would split into two
  // arguments. The save folder is the one runGame uses for the same `dir`, which lets a test mix
  // both.
  return std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --quiet --save-dir " +
         (dir.path() / "save").string();
}

// Starts the game on a script (standard input a pipe that stays open), sends `signal` once the game says it
// is ready and returns the exit status: -1 when it did not end within 60 s, -3 when it was not ready within
// 60 s (it is then killed). `toGroup` signals its process group as well, as timeout(1) does.
int signalWhileRunning(const testing_support::TempDir& dir, const std::string& script, int signal,
                       bool toGroup = false) {
  int in[2], err[2];
  // -2 means the test's own set-up failed (a pipe or the spawn), so it cannot be mistaken for a
  // status of the game.
  if (pipe(in) != 0) return -2;
  if (pipe(err) != 0) return -2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The child must not keep the parent's ends: holding in[1] it would be a writer of its own
  // standard input, which could then never reach end of file.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 puts the child in a new process group whose id is its own pid. That is what lets
  // kill(-pid) below reach the game without hitting the test runner.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string save = (dir.path() / "save").string();
  std::vector<std::string> args = {BARRICADE_BINARY, "--assets", BARRICADE_ASSETS_DIR, "--quiet",
                                   "--save-dir",     save,       "--script",           script};
  std::vector<char*> argv;
  // argv and envp only point into the strings of `args` and `env`, so both vectors must be
  // complete before the pointers are taken and stay untouched until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Set in the child's environment only; the ready line it is meant to bring is what the parent
  // waits for before it signals.
  std::vector<std::string> env = {"BARRICADE_READY_LINE=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, BARRICADE_BINARY, &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  // The parent has to drop its copy of the write end. Otherwise read() would never report end of
  // file after the game exits, `closed` would stay false and every run would end as a timeout.
  close(err[1]);
  if (spawned != 0) return -2;
  // Reads standard error until it holds `line` (with none, until it closes) or the deadline passes.
  std::string errors;
  // Tells a game that closed its standard error by ending from one that merely outlasted the
  // deadline; readUntil returns false for both.
  bool closed = false;
  auto readUntil = [&](const char* line, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      // Searches everything gathered so far, not just the last chunk, so a line split over two
      // reads is still found.
      if (line && errors.find(line) != std::string::npos) return true;
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{err[0], POLLIN, 0};
      // A timeout or an interrupted poll just goes round again; the deadline check above is what
      // ends the loop.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) {
        closed = true;
        return false;
      }
      errors.append(buf, static_cast<size_t>(n));
    }
  };
  const bool ready =
      readUntil("barricade: ready\n", std::chrono::steady_clock::now() + std::chrono::seconds(60));
  // If the game ends before it is ready, no signal is sent, but `closed` is set, so its real exit
  // status is returned below rather than -3.
  if (ready) {
    kill(pid, signal);
    // The game is in that group too, so it gets the signal a second time, possibly while it is
    // already shutting down.
    if (toGroup) kill(-pid, signal);
    readUntil(nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(60));  // until the game ends
  }
  close(err[0]);
  // Closed only now: an earlier close would give a script read from standard input its end of
  // file, and the game could finish without the signal.
  close(in[1]);
  int raw = 0;
  if (!closed) {
    // Still running at the deadline: kill it, then reap it so that no zombie or stray game
    // outlives the test.
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return ready ? -1 : -3;
  }
  waitpid(pid, &raw, 0);
  // A death by signal is kept apart from the game's own 128+N exit: for SIGTERM (15), a clean stop
  // gives 143 and being killed by it gives 1015.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// Covers the three outcomes: 0 when the script holds, 1 when a line fails as it runs, 2 when the
// script cannot be parsed.
TEST(HeadlessTest, ScriptStatusesAndMessages) {
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  std::vector<Case> cases = {
      {"# comment\nwait 0.1\nexpect-scene Splash\n", 0, ""},
      {"set-int coins 500\nexpect-int coins 500\ndump prefs\n", 0,
       R"({"key":"coins","type":"int","value":500})"},
      {"wait 0.1\nexpect-int coins 7\n", 1, "line 2: expect-int coins 7: key coins is not set"},
      {"expect-scene Menu\n", 1, "line 1: expect-scene Menu: the active scene is \"Splash\""},
      {"set-int coins 5\nfly away\n", 2, "line 2: unknown command \"fly\""},
      {"wait soon\n", 2, "line 1: \"soon\" is not a number"},
      {"expect-field Nobody Thing x 1\n", 1, "no object named \"Nobody\""},
      {"set-string name \"two words\nwait 1\n", 2, "line 1: unclosed quote"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since a run saves at quit: the 500 coins of one case would
    // otherwise break the next, which needs the key unset.
    testing_support::TempDir dir;
    GameRun r = runGame("", c.script, dir);
    EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.out;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.script << "\ngot: " << r.out;
  }
}

TEST(HeadlessTest, AMalformedScriptRunsNothingAndAGoodOneSavesAtQuit) {
  testing_support::TempDir dir;
  EXPECT_EQ(runGame("", "set-int coins 5\nbogus\n", dir).status, 2);
  // The first line was valid, so a missing store shows that the whole script is checked before any
  // of it runs.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "prefs.sqlite"));
  EXPECT_EQ(runGame("", "set-int coins 5\n", dir).status, 0);  // not saved by the script itself
  GameRun r = runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "barricade.log"));
}

// timeout(1) signals the game and its process group alike: the second signal changes nothing.
TEST(HeadlessTest, AStopSignalEndsTheRunWithTheSettingsSaved) {
  testing_support::TempDir dir;
  std::string script = (dir.path() / "long.txt").string();
  std::ofstream(script) << "set-int coins 5\nwait 100000\n";
  EXPECT_EQ(signalWhileRunning(dir, script, SIGTERM, true), 128 + SIGTERM);
  GameRun r = runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

// The last script line expects 6 where 5 was set. Had the game gone on after the signal, that line
// would fail with status 1, so 128+N also proves the rest was skipped.
TEST(HeadlessTest, EveryStopSignalSavesSkipsTheRestAndExits128PlusItsNumber) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) {
    testing_support::TempDir dir;
    std::string script = (dir.path() / "long.txt").string();
    std::ofstream(script) << "set-int coins 5\nwait 100000\nexpect-int coins 6\n";
    EXPECT_EQ(signalWhileRunning(dir, script, signal), 128 + signal) << strsignal(signal);
    GameRun r = runGame("", "expect-int coins 5\n", dir);
    EXPECT_EQ(r.status, 0) << strsignal(signal) << ": " << r.out;
  }
}

TEST(HeadlessTest, AScriptOnAnOpenStandardInputStillStopsOnASignal) {
  testing_support::TempDir dir;
  // Nothing is ever written to the pipe and it stays open, so the game must answer the signal
  // while its script is still incomplete.
  EXPECT_EQ(signalWhileRunning(dir, "-", SIGTERM), 128 + SIGTERM);
}

TEST(HeadlessTest, AClosedStandardOutputIsAWriteErrorAndTheSettingsAreStillSaved) {
  testing_support::TempDir dir;
  std::string script = (dir.path() / "dumps.txt").string();
  {
    // The inner block closes the stream, so the script is fully on disk before the game reads it.
    std::ofstream out(script);
    // The padding makes each dump over 1000 bytes, so 300 of them come to more than 300,000. That
    // is well past the 64 KiB a Linux pipe holds by default, so the game is still writing after
    // head has left.
    out << "set-int coins 5\nset-string pad " << std::string(1000, 'x') << "\n";
    for (int i = 0; i < 300; ++i) out << "dump prefs\nframes 1\n";
  }
  // head quits after one line and breaks the pipe. A pipeline normally reports its last command,
  // so PIPESTATUS[0] is needed to get the game's status instead of head's.
  GameRun r = runShell(game(dir) + " --script " + script + " | head -1 >/dev/null; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("cannot write to standard output"), std::string::npos) << r.out;
  EXPECT_EQ(runGame("", "expect-int coins 5\n", dir).status, 0);
}

// With no advert up: `expect-ad none` holds, closing one is a failure naming it, and `dump ads` says so.
TEST(HeadlessTest, AdvertCommandsSeeWhatIsOnTheScreen) {
  testing_support::TempDir dir;
  GameRun r = runGame("", "frames 2\nexpect-ad none\ndump ads\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(R"({"banners":[],"networks":{)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("admob":{"banners":[],"loaded":[],"pending":0,"started":false,"starting":false})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"(},"shown":null})"), std::string::npos) << r.out;
  r = runGame("", "frames 2\nad-skip\n", dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("line 2: ad-skip: no advert is shown"), std::string::npos) << r.out;
}

// The in-game log is off in a normal run, yet every network's failed load leaves its error line on standard
// error and in the log file; its information lines stay out.
TEST(HeadlessTest, AFailedAdvertLoadIsInTheLogWithTheInGameLogOff) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "wait.txt") << "wait 8\n";
  // Built by hand because game() adds --quiet, and this test is about what a normal run prints.
  GameRun r =
      testing_support::runCommand(std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR +
                                  " --save-dir " + (dir.path() / "save").string() +
                                  " --ads all=fail --script " + (dir.path() / "wait.txt").string() + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string file = engine::test::readFile(dir.path() / "save" / "barricade.log");
  for (const char* line : {"[error] AdMob interstitial ad failed to load an ad with error : ",
                           "[error] Applovin rewarded ad failed to load an ad with error : -5001",
                           "[error] UnityAds rewarded ad failed to load an ad with error : INTERNAL_ERROR"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
  }
  for (const char* info : {"[info] AdMob ", "[info] Applovin ", "[info] UnityAds "})
    EXPECT_EQ(r.out.find(info), std::string::npos) << info << "\n" << r.out;
}

TEST(HeadlessTest, BadValuesExitWithStatusTwoNamingThemBeforeAnythingRuns) {
  struct Case {
    std::string args, script, message;
  };
  // The values sit outside the limits in different ways: 1e39 is beyond a float (about 3.4e38),
  // 9000 is over 8192 pixels, 1e10 seconds is over 604800 (seven days), and 1e-300 is positive yet
  // still refused as a frame time.
  std::vector<Case> cases = {
      {"--clock notadate", "", "--clock: \"notadate\" is not a date"},
      {"--analytics bogus", "", "--analytics: unknown status \"bogus\" (there is: Available,"},
      {"--ads bogus", "", "--ads: unknown advert profile word \"bogus\""},
      {"--frame-dt nan", "", "--frame-dt: needs seconds"},
      {"--frame-dt 1e-300", "", "--frame-dt: needs seconds"},
      {"--run-for 1e10", "", "--run-for: needs seconds from 0 to 604800"},
      {"--window 1280x720junk", "", "--window: needs a size"},
      {"--safe-area 10,0,10", "", "--safe-area: needs four pixel counts"},
      {"--safe-area 10,0,-1,5", "", "--safe-area: needs four pixel counts"},
      {"", "safe-area 0 0 9000 0\n", "line 3: \"9000\" is more than 8192 pixels"},
      {"--scene NoSuch", "", "--scene: no scene \"NoSuch\" in the build list (there is: Splash, Menu"},
      {"", "wait -1\n", "line 3: \"-1\" is not a time from 0 to 604800 seconds"},
      {"", "wait 1e10\n", "line 3: \"1e10\" is not a time from 0 to 604800 seconds"},
      {"", "frames -3\n", "line 3: \"-3\" is negative"},
      {"", "key nosuchkey\n", "line 3: unknown key \"nosuchkey\" (keys: escape, space"},
      {"", "set-float k 1e39\n", "line 3: \"1e39\" is out of range"},
      {"", "tilt 0 1e39 0\n", "line 3: \"1e39\" is out of range"},
      {"", "expect-float k 1 -1\n", "line 3: \"-1\" is a negative tolerance"},
      {"", "drag gas 1 1 1e10\n", "line 3: \"1e10\" is not a time"},
      {"--ads admob.video=fill", "", "--ads: unknown advert format \"video\""},
      {"", "expect-ad video\n", "line 3: unknown advert format \"video\""},
      {"", "dump adverts\n", "line 3: dump takes one of prefs, events, log, scene, ads, fields"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    GameRun r = runGame(c.args, "set-int coins 5\nsave\n" + c.script, dir);
    EXPECT_EQ(r.status, 2) << c.args << c.script << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << c.script << "\ngot: " << r.out;
    // An unset key passes as 0 here, while expecting any other value of it fails, as the "coins 7"
    // case above shows.
    GameRun after = runGame("", "expect-int coins 0\n", dir);  // the lines before the bad one never ran
    EXPECT_EQ(after.status, 0) << c.args << c.script << after.out;
  }
}

TEST(HeadlessTest, AScreenSizeMustBePositive) {
  testing_support::TempDir dir;
  // A valid size is tried first, so a machine without the backend skips the test instead of
  // failing it for the wrong reason.
  GameRun probe = runGame("", "screen-size 800 600\n", dir);
  if (probe.status != 0) GTEST_SKIP() << "no desktop backend: " << probe.out;
  for (std::string size : {"0 0", "-5 600", "800 100000"}) {
    GameRun r = runGame("", "screen-size " + size + "\n", dir);
    EXPECT_EQ(r.status, 2) << size << r.out;
    EXPECT_NE(r.out.find("is not a size from 1 to 8192 pixels"), std::string::npos) << r.out;
  }
}

TEST(HeadlessTest, ASceneThatFailsToLoadFailsItsLineWithTheReason) {
  testing_support::TempDir dir;
  dir.write("assets/build.json", R"({"scenes": [{"name": "Empty", "file": "scenes/empty.json"},
                                               {"name": "Broken", "file": "scenes/broken.json"}]})");
  dir.write("assets/scenes/empty.json", R"({"name": "Empty", "objects": []})");
  // Cut off inside the objects array. The scene is in the build list, so its name is accepted and
  // the fault only shows when the line runs: status 1, not 2.
  dir.write("assets/scenes/broken.json", "{\"name\": \"Broken\", \"objects\": [");
  GameRun r =
      runShell(std::string(BARRICADE_BINARY) + " --quiet --assets " + (dir.path() / "assets").string() +
               " --save-dir " + (dir.path() / "save").string() + " --script - <<< \"load-scene Broken\"");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("line 1: load-scene Broken: the scene did not load: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("broken.json"), std::string::npos) << r.out;
}

TEST(HeadlessTest, KeyRInAScriptPutsTheGearInReverseAsInTheWindow) {
  testing_support::TempDir dir;
  // The key is a toggle, so the field is checked before the first press and after each one: false,
  // true, false. The frame after each press lets the game handle it before the check.
  GameRun r = runGame("--scene HudTest", R"(wait 0.5
expect-field LevelHud Input_CTR isReverse false
key r
frames 1
expect-field LevelHud Input_CTR isReverse true
key r
frames 1
expect-field LevelHud Input_CTR isReverse false
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(HeadlessTest, WithoutADisplayTheWindowSaysHowToRunInsteadOfRunningUnseen) {
  testing_support::TempDir dir;
  // These runs open OpenGL, whose drivers leave allocations behind at exit (see docs/desktop.md).
  std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
  // Neither a script nor --headless is given, so the game wants a window, and with both display
  // variables removed it has none to open.
  GameRun r = runShell(noDisplay + game(dir) + " --run-for 2");
  if (r.out.find("has no desktop window") != std::string::npos) GTEST_SKIP() << r.out;
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("no display found"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;

  // A screenshot run may use the offscreen driver, and says when it cannot write its file.
  r = runShell(noDisplay + game(dir) + " --screenshot /dev/full --exit-after");
  // /dev/full can be opened but every write to it fails with "no space left", so this error comes
  // only once the picture is written. A missing folder, below, gives status 2 instead and must not
  // be created.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("cannot write the screenshot /dev/full"), std::string::npos) << r.out;
  r = runShell(noDisplay + game(dir) + " --screenshot " + (dir.path() / "none" / "shot.png").string() +
               " --exit-after");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

TEST(HeadlessTest, HelpListsEveryOptionOnceAndTheExitStatuses) {
  testing_support::TempDir dir;
  GameRun r = runShell(std::string(BARRICADE_BINARY) + " --help");
  EXPECT_EQ(r.status, 0);
  for (std::string option : {"--headless", "--script FILE", "--save-dir DIR", "--clock", "--scene NAME",
                             "--frame-dt", "--window WxH", "--screenshot FILE", "--bench NAME", "--help"}) {
    size_t first = r.out.find("  " + option);
    EXPECT_NE(first, std::string::npos) << option;
    // The trailing space keeps a longer option with the same beginning from counting as a repeat.
    // Searching from first + 1 skips the entry already found.
    EXPECT_EQ(r.out.find("  " + option + " ", first + 1), std::string::npos) << option;
  }
  EXPECT_NE(r.out.find("$XDG_DATA_HOME/barricade, else ~/.local/share/barricade"), std::string::npos);
  EXPECT_NE(r.out.find("128+N"), std::string::npos);
  EXPECT_NE(r.out.find("wait SECONDS"), std::string::npos);
}

TEST(HeadlessTest, BadFlagsExitWithStatusTwo) {
  testing_support::TempDir dir;
  EXPECT_EQ(runGame("--frame-dt 0", "", dir).status, 2);
  EXPECT_EQ(runGame("--bogus", "", dir).status, 2);
  GameRun r = runGame("--clock yesterday", "", dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("--clock"), std::string::npos);
}

TEST(HeadlessTest, TheSplashScreenCountsToOneHundredThenShowsTheMenu) {
  testing_support::TempDir dir;
  // Brackets the moment of the change: after one frame and 3 s the splash is still up, and 1.5 s
  // later, at about 4.5 s, the menu must be there.
  GameRun r = runGame("", R"(expect-scene Splash
frames 1
expect-text percentage "LOADING...0%"
wait 3
expect-scene Splash
wait 1.5
expect-scene Menu
expect-active Menu true
expect-text gameTitle "BARRICADE"
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(HeadlessTest, ClockSceneFlagAndAnalyticsDump) {
  testing_support::TempDir dir;
  GameRun r =
      runGame("--clock 2025-03-05T14:00:00 --scene Menu", "expect-scene Menu\nwait 0.5\ndump events\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

// The check starts in the first frame and reports 30 ms of virtual time later, on the third frame at 1/60 s,
// however fast the host runs the frames; from then on the facade passes events on.
TEST(HeadlessTest, TheAnalyticsCheckReportsOnVirtualTimeAtAFixedFrame) {
  testing_support::TempDir dir;
  // Counting from the first frame, the second comes 16.7 ms later, short of the 30 ms, and the
  // third 33.3 ms later, past it. So the field must be false after two frames and true after one
  // more.
  GameRun r = runGame("", R"(frames 2
expect-field Firebase FirebaseSetup firebaseInitialized false
frames 1
expect-field Firebase FirebaseSetup firebaseInitialized true
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}
