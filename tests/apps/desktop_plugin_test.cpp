// The game binary loads the desktop backend only when a window or a GL drawing is wanted: a headless run maps
// none of SDL, GL, X11 or the sound libraries. The dynamic loader's own report (LD_DEBUG=files) lists every
// library a run loads, dlopen included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;

// Drawing opens OpenGL, whose drivers leave allocations behind at exit (see docs/desktop.md).
const std::string kLoaderReport = "LD_DEBUG=files ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";

// Runs the game on a script with the loader's report in its output.
GameRun runReported(const testing_support::TempDir& dir, const std::string& args, const std::string& script) {
  std::string file = (dir.path() / "script.txt").string();
  std::ofstream(file) << script;
  return testing_support::runCommand(
      kLoaderReport + std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --save-dir " +
      (dir.path() / "save").string() + " --quiet " + args + " --script " + file + " 2>&1");
}

// Whether the report has the run loading a file whose name starts with `library`.
bool loads(const GameRun& r, const std::string& library) {
  for (size_t at = r.out.find("file="); at != std::string::npos; at = r.out.find("file=", at + 1)) {
    std::string file = r.out.substr(at + 5, r.out.find_first_of(" \n", at) - at - 5);
    if (std::filesystem::path(file).filename().string().rfind(library, 0) == 0) return true;
  }
  return false;
}

TEST(DesktopPluginTest, AHeadlessLevelLoadsNoWindowGlOrSoundLibrary) {
  testing_support::TempDir dir;
  GameRun r = runReported(dir, "--scene Level --ads none", "screen-size 800 600\nautopilot on\nwait 2\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(loads(r, "libc.so")) << "no loader report:\n" << r.out;
  for (const char* library : {"barricade-desktop", "libSDL2", "libGL", "libEGL", "libX11", "libxcb",
                              "libasound", "libpulse", "libfreetype"})
    EXPECT_FALSE(loads(r, library)) << library;
}

TEST(DesktopPluginTest, AHeadlessScreenshotLoadsTheBackendAndWritesThePicture) {
  testing_support::TempDir dir;
  std::filesystem::path shot = dir.path() / "shot.png";
  std::filesystem::path nowhere = dir.path() / "none" / "shot.png";
  GameRun r = runReported(dir, "",
                          "screen-size 320 240\nwait 0.5\nscreenshot " + shot.string() + "\nscreenshot " +
                              nowhere.string() + "\n");
  if (r.out.find("no offscreen renderer") != std::string::npos) GTEST_SKIP() << r.out;
  EXPECT_TRUE(loads(r, "barricade-desktop.so")) << r.out;
  // The first picture is written; the second has no folder to go to.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("line 4: screenshot " + nowhere.string() + ": cannot write the screenshot"),
            std::string::npos)
      << r.out;
  std::ifstream in(shot, std::ios::binary);
  std::string signature(8, '\0');
  in.read(signature.data(), 8);
  EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n") << shot;
}

}  // namespace
