#include "platform/services/save_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/run_game.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

// Sets or unsets an environment variable for one test and puts it back afterwards.
class EnvOverride {
 public:
  // The old value is copied first, because setenv may invalidate the pointer getenv returned.
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Masks off the file type and keeps the permission bits with setuid, setgid and sticky. stat
// follows links, so for a link this gives the mode of its target.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(SaveDirTest, PicksFlagThenXdgThenHomeAndCreatesAnOwnerOnlyFolder) {
  test::ScratchDir scratch;
  const std::string root = scratch.path().string();
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> flag;
    std::optional<std::string> xdg, home;
    std::filesystem::path expected;
  };
  // An empty or relative XDG_DATA_HOME counts as not set and falls through to HOME. The cases that
  // use HOME name different folders, so each of them has to create its own. The trailing slash is
  // kept in the result, and path comparison does see that difference.
  const Case cases[] = {
      {"flag wins", root + "/flag/deep/saves", root + "/xdg", root + "/home", root + "/flag/deep/saves"},
      {"flag with trailing slash", root + "/slash/", root + "/xdg", root + "/home", root + "/slash/"},
      {"xdg", std::nullopt, root + "/xdg", root + "/home", root + "/xdg/barricade"},
      {"empty xdg", std::nullopt, "", root + "/home", root + "/home/.local/share/barricade"},
      {"relative xdg", std::nullopt, "rel/data", root + "/home2", root + "/home2/.local/share/barricade"},
      {"no xdg", std::nullopt, std::nullopt, root + "/home3", root + "/home3/.local/share/barricade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvOverride xdg("XDG_DATA_HOME", c.xdg);
    EnvOverride home("HOME", c.home);
    const auto dir = resolveSaveDir(c.flag);
    EXPECT_EQ(dir, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(modeOf(dir), 0700u);
    // The folder now exists, so this takes the path that finds it instead of making it.
    EXPECT_EQ(resolveSaveDir(c.flag), dir);  // a second call finds it
  }
}

// A folder the player named may be shared on purpose: kept as it is, with a warning. The default folder is
// the game's own: made owner-only again.
TEST(SaveDirTest, ANamedFolderKeepsItsBitsTheDefaultFolderIsMadeOwnerOnly) {
  test::ScratchDir scratch;
  const auto dir = scratch / "mine";
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  {
    test::LogCapture log;
    EXPECT_EQ(resolveSaveDir(dir), dir);
    EXPECT_EQ(modeOf(dir), 0755u);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find(dir.string() + " is open to other users (mode 0755)"), std::string::npos)
        << log.warnings()[0];
  }
  // The log capture of the first half has ended with its scope, so its warning cannot count
  // against the default folder below.
  EnvOverride xdg("XDG_DATA_HOME", scratch.path().string());
  const auto own = scratch / "barricade";
  std::filesystem::create_directory(own);
  ::chmod(own.c_str(), 0775);
  test::LogCapture log;
  EXPECT_EQ(resolveSaveDir(std::nullopt), own);
  EXPECT_EQ(modeOf(own), 0700u);
  EXPECT_TRUE(log.warnings().empty());
}

TEST(SaveDirTest, TheGameKeepsEveryFileOfItsSaveFolderToItsOwner) {
  test::ScratchDir scratch;
  const auto made = scratch / "made";
  struct Case {
    const char* what;
    std::filesystem::path file;
    mode_t before;  // 0: no file yet
    mode_t after;
  };
  std::ofstream(scratch / "open") << "x";
  std::ofstream(scratch / "runnable") << "x";
  std::ofstream(scratch / "kept") << "x";
  // Each existing file ends with its old bits limited to 0600: 0755 & 0600 is 0600, while 0400 &
  // 0600 stays 0400. Access is taken away but never added. The new file starts with read and write
  // for its owner.
  for (const Case& c : {Case{"new", made, 0, 0600}, Case{"open to all", scratch / "open", 0666, 0600},
                        Case{"runnable", scratch / "runnable", 0755, 0600},
                        Case{"read-only stays so", scratch / "kept", 0400, 0400}}) {
    SCOPED_TRACE(c.what);
    if (c.before) ::chmod(c.file.c_str(), c.before);
    EXPECT_TRUE(makePrivateFile(c.file));
    EXPECT_EQ(modeOf(c.file), c.after);
  }
  // The parent folder does not exist and is not created, so the call fails.
  EXPECT_FALSE(makePrivateFile(scratch / "no" / "folder"));
  // A link is not followed: the file it names keeps its bits.
  std::ofstream(scratch / "elsewhere") << "x";
  ::chmod((scratch / "elsewhere").c_str(), 0644);
  std::filesystem::create_symlink(scratch / "elsewhere", scratch / "link");
  // A link still counts as success, though the bits of the file behind it stay at 0644.
  EXPECT_TRUE(makePrivateFile(scratch / "link"));
  EXPECT_EQ(modeOf(scratch / "elsewhere"), 0644u);

  // A whole game: every file it leaves (stores, their journals, log, consent, lock) is the player's alone,
  // also those an older game had left readable by others.
  testing_support::TempDir dir;
  ASSERT_EQ(testing_support::runGame("", "set-int coins 5\nsave\n", dir).status, 0);
  const auto save = dir.path() / "save";
  // Opens up every file the first run left, so the second run has to tighten existing files and
  // not just create new ones correctly.
  for (const auto& e : std::filesystem::directory_iterator(save)) ::chmod(e.path().c_str(), 0644);
  ASSERT_EQ(testing_support::runGame("", "set-int coins 6\nsave\nexpect-int coins 6\n", dir).status, 0);
  EXPECT_EQ(modeOf(save), 0700u);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(save)) {
    ++files;
    EXPECT_EQ(modeOf(e.path()), 0600u) << e.path();
  }
  // Guards the loop above, which would pass without checking anything if the folder were empty.
  EXPECT_GE(files, 4);
}

std::string gameCommand(const std::filesystem::path& save) {
  return std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --save-dir " + save.string();
}

// A folder another user can write to, or one that is theirs, could hold anything by the time the game opens
// its files: refused before anything is read or written there, with the folder and the fix named.
TEST(SaveDirTest, AFolderOthersCanWriteIsRefusedAtStartWithTheFix) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "play.txt") << "set-int coins 5\nsave\n";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner;
    const char* said;  // the fault, after the folder's name
    const char* fix;   // DIR stands for the folder
  };
  for (const Case& c :
       {Case{"group-writable", 0770, false, "can be written by other users (mode 0770)", "chmod 700 DIR"},
        Case{"world-writable", 0703, false, "can be written by other users (mode 0703)", "chmod 700 DIR"},
        Case{"sticky and world-writable", 01777, false, "can be written by other users (mode 1777)",
             "chmod 700 DIR"},
        Case{"another user's", 0700, true, "belongs to another user (uid 65534)", "--save-dir"}}) {
    SCOPED_TRACE(c.what);
    const auto save = dir.path() / ("case" + std::to_string(c.mode) + (c.otherOwner ? "other" : ""));
    std::filesystem::create_directory(save);
    ASSERT_EQ(::chmod(save.c_str(), c.mode), 0);
    if (c.otherOwner && ::chown(save.c_str(), kOther, kOther) != 0)
      GTEST_SKIP() << "cannot give a folder to another user here";  // the last case
    const auto r = testing_support::runCommand(gameCommand(save) + " --script " +
                                               (dir.path() / "play.txt").string() + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Save folder " + save.string() + " " + c.said), std::string::npos) << r.out;
    std::string fix = c.fix;
    if (auto at = fix.find("DIR"); at != std::string::npos) fix.replace(at, 3, save.string());
    EXPECT_NE(r.out.find(fix), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(save)) << "the game wrote into a folder it refused";
    EXPECT_EQ(modeOf(save), c.mode) << "the game changed the bits of a folder it refused";
  }
}

// Every folder the game makes for itself, the save folder and each missing parent, is the player's alone,
// whatever the umask says, and so is the one a replay makes.
TEST(SaveDirTest, EveryFolderTheGameMakesIsOwnerOnlyWhateverTheUmask) {
  testing_support::TempDir dir;
  const auto script = dir.path() / "play.txt";
  std::ofstream(script) << "set-int coins 5\nframes 3\nsave\n";
  const auto recording = dir.path() / "run.replay";
  const auto recorded =
      testing_support::runCommand(gameCommand(dir.path() / "recorded") + " --quiet --record " +
                                  recording.string() + " --script " + script.string() + " 2>&1");
  ASSERT_EQ(recorded.status, 0) << recorded.out;
  struct Case {
    const char* what;
    std::string env;                // before the command
    std::string args;               // the game's options; ROOT stands for the case's folder
    std::vector<std::string> made;  // below ROOT, every folder the game makes
  };
  const std::string play = " --script " + script.string();
  const Case cases[] = {
      {"--save-dir", "", "--save-dir ROOT/a/b/save" + play, {"a", "a/b", "a/b/save"}},
      {"XDG_DATA_HOME", "XDG_DATA_HOME=ROOT/data", play, {"data", "data/barricade"}},
      {"HOME", "XDG_DATA_HOME= HOME=ROOT", play, {".local", ".local/share", ".local/share/barricade"}},
      {"--replay", "", "--replay " + recording.string() + " --save-dir ROOT/r/new", {"r", "r/new"}},
  };
  for (const char* umask : {"000", "022"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", umask " + umask);
      const auto root = dir.path() / (std::string(c.what) + umask);
      std::filesystem::create_directory(root);
      auto fill = [&](std::string text) {
        for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root.string());
        return text;
      };
      std::string cmd = "umask " + std::string(umask) + "; env " + fill(c.env) + " " + BARRICADE_BINARY +
                        " --assets " BARRICADE_ASSETS_DIR " --quiet " + fill(c.args) + " 2>&1";
      const auto r = testing_support::runCommand(cmd);
      EXPECT_EQ(r.status, 0) << r.out;
      for (const auto& m : c.made) EXPECT_EQ(modeOf(root / m), 0700u) << m;
    }
  }
}

TEST(SaveDirTest, ThrowsWhenTheFolderCannotBeMade) {
  test::ScratchDir scratch;
  const auto file = scratch / "occupied";
  std::ofstream(file) << "x";
  // The first path is itself a regular file; the second needs that file as its parent folder.
  // Neither can become a directory.
  for (const auto& flag : {file, file / "below"}) {
    try {
      resolveSaveDir(flag);
      ADD_FAILURE() << "no exception for " << flag;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(flag.string()), std::string::npos) << e.what();
    }
  }
  EnvOverride xdg("XDG_DATA_HOME", std::nullopt);
  EnvOverride home("HOME", std::nullopt);
  // Without a flag, XDG_DATA_HOME or HOME there is no place to choose, and that is an error too,
  // not a fallback to the current folder.
  EXPECT_THROW(resolveSaveDir(std::nullopt), std::runtime_error);
}

// Finds out by trying: the probe takes the lock and gives it up again on return, so a false result
// leaves the folder free. A std::runtime_error from the constructor counts as held.
bool lockedElsewhere(const std::filesystem::path& dir) {
  try {
    SaveDirLock probe(dir);
    return false;
  } catch (const std::runtime_error&) {
    return true;
  }
}

TEST(SaveDirLockTest, OneHolderAtATimeAndTheLockGoesWithItsProcess) {
  test::ScratchDir scratch;
  const auto dir = scratch.path();
  {
    SaveDirLock first(dir);
    try {
      // Both locks are in one process here. An fcntl record lock would not by itself conflict in
      // that case, as it belongs to the process.
      SaveDirLock second(dir);
      ADD_FAILURE() << "two locks on one folder";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(
          std::string(e.what()).find("another Barricade is already using the save folder " + dir.string()),
          std::string::npos)
          << e.what();
    }
  }
  EXPECT_FALSE(lockedElsewhere(dir)) << "released with its object";

  // The child writes one byte into this pipe once it holds the lock, so the parent never probes
  // too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      SaveDirLock held(dir);
      (void)!write(ready[1], "x", 1);
      pause();  // until killed, as a crashed game that never unlocks
    } catch (...) {
    }
    // Leaves without running exit handlers or going on with the parent's tests.
    _exit(1);
  }
  // With the parent's write end closed, read returns 0 if the child dies before it writes, instead
  // of blocking forever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_TRUE(lockedElsewhere(dir));
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the killed process is really gone, and its open files with it, before probing
  // again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(lockedElsewhere(dir)) << "a killed holder left its lock behind";
}

TEST(SaveDirLockTest, ASecondGameOnTheSameFolderIsRefusedAndTouchesNothing) {
  testing_support::TempDir dir;
  const auto save = dir.path() / "save";
  // Played to the menu, so the first game below has nothing of its own to save (the daily calendar is made).
  EXPECT_EQ(testing_support::runGame("", "set-int coins 5\nwait 5\nexpect-scene Menu\n", dir).status, 0);

  const std::string script = (dir.path() / "long.txt").string();
  std::ofstream(script) << "set-int coins 6\nwait 100000\n";
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(BARRICADE_BINARY, BARRICADE_BINARY, "--assets", BARRICADE_ASSETS_DIR, "--save-dir", save.c_str(),
          "--quiet", "--script", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Waits for the first game to take the folder; the outcome does not depend on how long that takes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!lockedElsewhere(save) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(lockedElsewhere(save)) << "the first game never took the save folder";

  const auto log = std::filesystem::file_size(save / "barricade.log");
  const auto second = testing_support::runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_NE(second.out.find("another Barricade is already using the save folder " + save.string()),
            std::string::npos)
      << second.out;
  EXPECT_EQ(std::filesystem::file_size(save / "barricade.log"), log) << "the refused game wrote to the log";

  kill(first, SIGKILL);  // a crash: nothing saved, nothing left locked
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  const auto third = testing_support::runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(third.status, 0) << third.out;
}

}  // namespace
}  // namespace engine
