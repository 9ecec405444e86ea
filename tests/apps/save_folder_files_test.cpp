// The files of the save folder are the game's own plain files: a link planted there never makes the game
// write elsewhere, and a pipe or folder of one of their names never makes it wait.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/run_game.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using engine::test::readFile;

enum class Kind { LinkToFile, LinkToNothing, HardLink, Fifo, Folder };

struct KindCase {
  Kind kind;
  const char* what;
  const char* why;  // in the game's message
};

TEST(SaveFolderFilesTest, ALinkPipeOrFolderInThePlaceOfAFileIsRefusedAtStartAndNothingOutsideChanges) {
  const char* files[] = {
      "prefs.sqlite", "prefs.sqlite-journal", "analytics.sqlite", "analytics.sqlite-journal", "barricade.log",
      ".lock",        "consent.json",         "consent.json.tmp"};
  const KindCase kinds[] = {
      {Kind::LinkToFile, "link to a file outside", "it is a link"},
      {Kind::LinkToNothing, "link to a missing file outside", "it is a link"},
      {Kind::HardLink, "hard link to a file outside", "it has another name (a hard link)"},
      {Kind::Fifo, "pipe", "it is not a regular file"},
      {Kind::Folder, "folder", "it is not a regular file"},
  };
  const std::string outsideText = "echo owned\n";
  for (const char* name : files) {
    for (const KindCase& k : kinds) {
      SCOPED_TRACE(std::string(name) + " as a " + k.what);
      testing_support::TempDir dir;
      const fs::path save = dir.path() / "save";
      const fs::path file = save / name;
      const fs::path outside = dir.path() / "outside";
      ASSERT_EQ(::mkdir(save.c_str(), 0700), 0);
      if (k.kind != Kind::LinkToNothing) std::ofstream(outside) << outsideText;
      switch (k.kind) {
        case Kind::LinkToFile:
        case Kind::LinkToNothing:
          fs::create_symlink(outside, file);
          break;
        case Kind::HardLink:
          fs::create_hard_link(outside, file);
          break;
        case Kind::Fifo:
          ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
          break;
        case Kind::Folder:
          fs::create_directory(file);
          break;
      }
      const std::string scriptFile = (dir.path() / "script.txt").string();
      std::ofstream(scriptFile) << "set-int coins 5\nsave\nwait 1\n";
      // Killed after 30 s, so a game that waits on a pipe fails the case instead of hanging the test.
      const auto run = testing_support::runCommand(
          "timeout -s KILL 30 " BARRICADE_BINARY " --headless --assets " BARRICADE_ASSETS_DIR " --save-dir " +
          save.string() + " --script " + scriptFile + " 2>&1");
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_NE(run.out.find("Save folder file " + file.string() + ": " + k.why), std::string::npos)
          << run.out;
      if (k.kind == Kind::LinkToNothing) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
      } else if (k.kind == Kind::Folder) {
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_TRUE(fs::is_empty(file));
      } else {
        EXPECT_EQ(readFile(outside), outsideText);
      }
      // What was planted is left where it was, for the player to look at.
      EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
    }
  }
}

}  // namespace
