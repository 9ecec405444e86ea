// The save folder under the worst a player's machine does to a game: killed at any moment, a disk that
// fills up, a folder that cannot be written, a second copy of the game on the same folder.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/game_process.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/settings_store.h"
#include "support/run_game.h"
#include "support/sanitizer.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::Clock;
using testing_support::Game;
using testing_support::readFile;
namespace fs = std::filesystem;

// What save number `gen` writes, so a store read after a kill shows whether one save landed whole.
std::string textOf(int gen) {
  return "g" + std::to_string(gen) + " \\\"" + std::string(static_cast<size_t>(gen * 37 % 300), 'x');
}
std::string storedTextOf(int gen) {
  return "g" + std::to_string(gen) + " \"" + std::string(static_cast<size_t>(gen * 37 % 300), 'x');
}
float floatOf(int gen) {
  return static_cast<float>(gen) + 0.5f;
}

// Run `run` of the game: from the menu (two taps on the car buttons) into level 1, driven by the autopilot,
// with a save of four values after every few frames, each confirmed by one printed line once it is done.
std::string playAndSave(int run) {
  std::string s;
  for (int j = 0; j < 200; ++j) {
    const int gen = run * 1000 + j;
    s += "set-int crash.gen " + std::to_string(gen) + "\nset-string crash.text \"" + textOf(gen) +
         "\"\nset-float crash.f " + std::to_string(gen) + ".5\nset-int crash.run" + std::to_string(run) +
         " " + std::to_string(j) + "\nsave\ndump ads\n";
    if (j == 1) s += "tap nextCar\n";
    if (j == 2) s += "tap previousCar\ntap play\ntap level1\n";
    s += "frames 30\n";
  }
  return s;
}

TEST(CrashSafetyTest, KilledAtRandomMomentsTheStoreKeepsEverySaveThatWasConfirmed) {
  // Under the sanitizers the game runs several times slower: a tenth of the kills there, in a longer window.
  const int kKills = testing_support::kSanitized ? 20 : 200;
  const unsigned kWindowMicros = testing_support::kSanitized ? 3000000 : 300000;
  testing_support::TempDir dir;
  const fs::path save = dir.path() / "save";
  const fs::path script = dir.path() / "script.txt";
  const fs::path errors = dir.path() / "errors.txt";
  std::mt19937 random(20261224);

  int gen = -1;                  // crash.gen as the store held it after the last kill
  std::map<int, int> lastSaved;  // run -> the last of its saves the store held
  size_t events = 0;             // analytics events stored so far: never fewer after a kill
  int confirmed = 0;
  for (int run = 0; run < kKills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::ofstream(script) << playAndSave(run);
    Game game(save, script, errors, {"--scene", "Menu", "--autopilot"});
    ASSERT_TRUE(game.started());
    const auto start = Clock::now();
    // Most kills fall anywhere in the first 300 ms (start-up, scene loads, saves, driving); every fourth
    // comes within 16 ms of a confirmed save, inside the next one.
    if (random() % 4 == 0) {
      game.read(start + std::chrono::seconds(60), 1 + random() % 4);
      game.read(Clock::now() + std::chrono::microseconds(random() % 16000));
    } else {
      game.read(start + std::chrono::microseconds(random() % kWindowMicros));
    }
    game.killNow();
    const int saves = static_cast<int>(game.lineCount());
    confirmed += saves;

    engine::test::LogCapture log;
    std::unique_ptr<engine::SettingsStore> store;
    ASSERT_NO_THROW(store = std::make_unique<engine::SettingsStore>(save / "prefs.sqlite"));
    EXPECT_FALSE(store->movedAside()) << "the store was unreadable after the kill";
    EXPECT_FALSE(store->copiedAside());
    // The last confirmed save, or the one after it that was under way when the kill came.
    const int now = store->GetInt("crash.gen", -1);
    const int last = saves > 0 ? run * 1000 + saves - 1 : gen;
    ASSERT_TRUE(now == last || now == run * 1000 + saves)
        << "crash.gen " << now << " after " << saves << " confirmed saves; errors:\n"
        << readFile(errors);
    gen = now;
    if (gen >= 0) {
      // One save lands whole or not at all.
      EXPECT_EQ(store->GetString("crash.text"), storedTextOf(gen));
      EXPECT_EQ(store->GetFloat("crash.f"), floatOf(gen));
    }
    if (gen >= run * 1000) lastSaved[run] = gen - run * 1000;
    for (const auto& [r, j] : lastSaved)
      EXPECT_EQ(store->GetInt("crash.run" + std::to_string(r), -1), j) << r;
    if (!lastSaved.count(run)) {
      EXPECT_FALSE(store->HasKey("crash.run" + std::to_string(run)));
    }
    store.reset();

    engine::sdk::AnalyticsSdk analytics(save / "analytics.sqlite");
    EXPECT_FALSE(analytics.movedAside()) << "the analytics store was unreadable after the kill";
    const size_t stored = analytics.events().size();
    EXPECT_GE(stored, events) << "stored analytics events were lost";
    events = stored;
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    if (::testing::Test::HasFailure()) break;
  }
  // The kills came at every stage: most runs confirmed some saves, the game played levels and reported.
  EXPECT_GT(confirmed, kKills);
  EXPECT_GT(events, 0u);

  // The folder is as usable as ever: a whole run on it sees the last save.
  std::ofstream(script) << "expect-int crash.gen " << gen << "\n";
  Game last(save, script, errors);
  EXPECT_EQ(last.finish(), 0) << readFile(errors);
}

// Seeds a save folder with two values, through the game.
void seed(const fs::path& save, const fs::path& dir) {
  const fs::path script = dir / "seed.txt";
  std::ofstream(script) << "set-int coins 7\nset-string car buggy\nsave\n";
  Game game(save, script, dir / "seed-errors.txt");
  ASSERT_EQ(game.finish(), 0) << readFile(dir / "seed-errors.txt");
}

// The seeded values, read the way the next game reads them; the file was never moved aside.
void expectSeeded(const fs::path& save) {
  engine::test::LogCapture log;
  engine::SettingsStore store(save / "prefs.sqlite");
  EXPECT_FALSE(store.movedAside());
  EXPECT_EQ(store.GetInt("coins"), 7);
  EXPECT_EQ(store.GetString("car"), "buggy");
  EXPECT_FALSE(store.HasKey("big"));
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

std::string bigSave() {
  return "set-string big \"" + std::string(200000, 'y') + "\"\nsave\n";
}

TEST(CrashSafetyTest, AFileSizeLimitStopsTheSaveWithAClearMessageAndLeavesTheStoreAsItWas) {
  testing_support::TempDir dir;
  const fs::path save = dir.path() / "save";
  seed(save, dir.path());
  const fs::path script = dir.path() / "big.txt";
  std::ofstream(script) << bigSave();
  // The limit leaves the files as they are but lets none of them grow past 64 KiB. SIGXFSZ keeps its default
  // (a kill): the game itself must ignore it, so that the write fails instead.
  Game game(save, script, dir.path() / "errors.txt", {}, [] {
    struct rlimit limit {
      64 * 1024, 64 * 1024
    };
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(game.finish(), 1);
  const std::string errors = readFile(dir.path() / "errors.txt");
  EXPECT_NE(errors.find("Cannot save settings to " + (save / "prefs.sqlite").string() + ": "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("(the disk is full, or the file is at its size limit)"), std::string::npos) << errors;
  EXPECT_NE(errors.find("line 2: save: the settings store could not be saved"), std::string::npos) << errors;
  expectSeeded(save);
}

// The same on a disk that is really full: a small memory disk mounted for the run, where this machine lets a
// test mount one (a private mount namespace, as root).
TEST(CrashSafetyTest, AFullDiskStopsTheSaveWithAClearMessageAndLeavesTheStoreAsItWas) {
  testing_support::TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  const fs::path save = disk / "save";
  std::ofstream(dir.path() / "seed.txt") << "set-int coins 7\nset-string car buggy\nsave\n";
  std::ofstream(dir.path() / "big.txt") << bigSave();
  const std::string game = std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --save-dir " +
                           save.string() + " --script " + dir.path().string();
  const auto r = testing_support::runCommand(
      "unshare -m sh -c 'mount -t tmpfs -o size=512k tmpfs " + disk.string() + " || exit 77; " + game +
      "/seed.txt || exit 78; dd if=/dev/zero of=" + disk.string() + "/filler bs=4k 2>/dev/null; " + game +
      "/big.txt; echo \"status $?\"; cp -r " + save.string() + " " + dir.path().string() + "/after' 2>&1");
  if (r.status == 77 || (r.status != 0 && r.out.find("status") == std::string::npos))
    GTEST_SKIP() << "no memory disk can be mounted here: " << r.out;
  EXPECT_NE(r.out.find("status 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cannot save settings to " + (save / "prefs.sqlite").string() +
                       ": database or disk is full (the disk is full, or the file is at its size limit)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("line 2: save: the settings store could not be saved"), std::string::npos) << r.out;
  expectSeeded(dir.path() / "after");
}

// Makes the seeded folder `save` read-only (0500) for the game; returns what runs the game as its player.
// Root writes wherever it likes: the game then runs as an ordinary user, the folder that user's.
std::function<void()> readOnlyForThePlayer(const fs::path& save, const fs::path& dir) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  ::chmod(dir.c_str(), 0711);
  if (root)
    for (const auto& p : {save, save / ".lock", save / "prefs.sqlite", save / "analytics.sqlite",
                          save / "barricade.log", save / "consent.json"})
      if (fs::exists(p)) {
        EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
      }
  EXPECT_EQ(::chmod(save.c_str(), 0500), 0);
  return [root] {
    if (!root) return;
    setgroups(0, nullptr);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  };
}

// Every file of the folder by name, with its contents.
std::map<std::string, std::string> contentsOf(const fs::path& save) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(save)) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

// The names of the files that differ between two folders' contents, with their sizes.
std::string changed(const std::map<std::string, std::string>& was,
                    const std::map<std::string, std::string>& now) {
  std::string out;
  auto size = [](const auto& files, const std::string& name) {
    auto it = files.find(name);
    return it == files.end() ? std::string("none") : std::to_string(it->second.size()) + " bytes";
  };
  std::map<std::string, int> names;
  for (const auto& [name, text] : was) names[name] = 0;
  for (const auto& [name, text] : now) names[name] = 0;
  for (const auto& [name, unused] : names)
    if (size(was, name) != size(now, name) || was.at(name) != now.at(name))
      out += name + " (" + size(was, name) + ", now " + size(now, name) + ") ";
  return out;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(CrashSafetyTest, AReadOnlySaveFolderIsSaidOnceAndLeftAsItWas) {
  testing_support::TempDir dir;
  const fs::path save = dir.path() / "save";
  seed(save, dir.path());
  ASSERT_TRUE(fs::exists(save / "barricade.log"));
  const auto asPlayer = readOnlyForThePlayer(save, dir.path());
  const auto before = contentsOf(save);

  const fs::path script = dir.path() / "change.txt";
  std::ofstream(script) << "expect-int coins 7\nset-int coins 8\nsave\n";
  ::chmod(script.c_str(), 0644);
  // Once with the lock file an earlier game left, once without one (it cannot be made there).
  for (bool lockFile : {true, false}) {
    SCOPED_TRACE(lockFile ? "with a lock file" : "without a lock file");
    if (!lockFile) {
      ::chmod(save.c_str(), 0700);
      fs::remove(save / ".lock");
      ::chmod(save.c_str(), 0500);
    }
    Game game(save, script, dir.path() / "errors.txt", {}, asPlayer);
    const int status = game.finish();
    const std::string errors = readFile(dir.path() / "errors.txt");
    if (status == 126) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(status, 1) << errors;
    const std::string said = "Save folder " + save.string() + " cannot be written (Permission denied)";
    EXPECT_EQ(countOf(errors, said), 1u) << errors;
    EXPECT_NE(errors.find("nothing it saves now is kept, and its log is not written there"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Cannot save settings to " + (save / "prefs.sqlite").string() +
                          ": attempt to write a readonly database"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("line 3: save: the settings store could not be saved"), std::string::npos)
        << errors;
    auto now = before;
    if (!lockFile) now.erase(".lock");
    EXPECT_EQ(changed(now, contentsOf(save)), "") << "files of the read-only folder changed";
  }
  ::chmod(save.c_str(), 0700);
  expectSeeded(save);
}

// What a script set without saving is saved when the game quits, at the script's end or on a stop signal.
// When that save fails the game says so, naming the file, and the status is 1: never 0, nor 128+N ("saved").
TEST(CrashSafetyTest, ASaveThatFailsAtQuitIsStatusOneAndNamesTheFile) {
  struct Case {
    const char* what;
    bool readOnly;  // else a file-size limit
    bool signal;    // stopped by SIGTERM while it waits
  };
  for (const Case& c :
       {Case{"a file-size limit", false, false}, Case{"a file-size limit, stopped", false, true},
        Case{"a read-only folder", true, false}, Case{"a read-only folder, stopped", true, true}}) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const fs::path save = dir.path() / "save";
    seed(save, dir.path());
    std::function<void()> prepare = [] {
      struct rlimit limit {
        64 * 1024, 64 * 1024
      };
      setrlimit(RLIMIT_FSIZE, &limit);
    };
    if (c.readOnly) prepare = readOnlyForThePlayer(save, dir.path());
    const fs::path script = dir.path() / "quit.txt";
    std::ofstream(script) << (c.readOnly ? "set-int coins 8\n"
                                         : "set-string big \"" + std::string(200000, 'y') + "\"\n")
                          << (c.signal ? "dump ads\nwait 100000\n" : "");
    ::chmod(script.c_str(), 0644);
    const fs::path errorsFile = dir.path() / "errors.txt";
    Game game(save, script, errorsFile, {}, prepare);
    if (c.signal) {
      game.read(Clock::now() + std::chrono::seconds(60), 1);
      ASSERT_EQ(game.lineCount(), 1u) << readFile(errorsFile);
      kill(game.pid(), SIGTERM);
    }
    const int status = game.finish();
    const std::string errors = readFile(errorsFile);
    if (status == 126) GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(
        errors.find("barricade: the settings could not be saved to " + (save / "prefs.sqlite").string()),
        std::string::npos)
        << errors;
    if (c.signal) {
      EXPECT_NE(errors.find("stopped by signal " + std::to_string(SIGTERM)), std::string::npos) << errors;
    }
    ::chmod(save.c_str(), 0700);
    expectSeeded(save);
  }
}

TEST(CrashSafetyTest, ASecondGameOnTheFolderIsRefusedAndTheFirstPlaysOnAndSaves) {
  testing_support::TempDir dir;
  const fs::path save = dir.path() / "save";
  seed(save, dir.path());
  std::ofstream(dir.path() / "first.txt")
      << "set-int coins 6\nsave\ndump ads\nset-int coins 9\nwait 100000\n";
  Game first(save, dir.path() / "first.txt", dir.path() / "first-errors.txt");
  first.read(Clock::now() + std::chrono::seconds(60), 1);
  ASSERT_EQ(first.lineCount(), 1u) << readFile(dir.path() / "first-errors.txt");

  std::ofstream(dir.path() / "second.txt") << "set-int coins 100\nsave\n";
  Game second(save, dir.path() / "second.txt", dir.path() / "second-errors.txt");
  EXPECT_EQ(second.finish(), 1);
  EXPECT_NE(readFile(dir.path() / "second-errors.txt")
                .find("another Barricade is already using the save folder " + save.string()),
            std::string::npos)
      << readFile(dir.path() / "second-errors.txt");

  // The first game is still playing: stopped now, it saves what it had set since.
  kill(first.pid(), SIGTERM);
  EXPECT_EQ(first.finish(), 128 + SIGTERM);
  engine::SettingsStore store(save / "prefs.sqlite");
  EXPECT_EQ(store.GetInt("coins"), 9);
}

}  // namespace
