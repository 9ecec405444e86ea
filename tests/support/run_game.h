#pragma once
// Runs the headless binary on a script, as a script author would, and collects what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/test_world.h"

namespace testing_support {

struct GameRun {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// `args` are extra flags; the save folder is `dir`/save, the assets are the source tree's.
// Runs a shell command line, its output collected; status -1 when it did not exit normally.
inline GameRun runCommand(const std::string& cmd) {
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline GameRun runGame(const std::string& args, const std::string& script, const TempDir& dir) {
  std::string scriptFile = (dir.path() / "script.txt").string();
  std::ofstream(scriptFile) << script;
  std::string command = BARRICADE_BINARY " --assets " BARRICADE_ASSETS_DIR " --save-dir ";
  command += (dir.path() / "save").string();
  command += " --quiet " + args;
  command += " --script " + scriptFile + " 2>&1";
  return runCommand(command);
}

}  // namespace testing_support
