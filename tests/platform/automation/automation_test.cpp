// Script values are checked before anything runs: a value the commands could not convert is refused there.
#include "platform/automation/automation.h"
#include "support/run_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using engine::Automation;

namespace {

bool parses(const std::string& script, std::string& error) {
  std::istringstream in(script);
  std::vector<engine::ScriptLine> lines;
  return Automation::parse(in, lines, error);
}

// Values nearer 0 than the smallest normal float or double: std::stof and std::stod, which the commands
// convert with, refuse them, so they used to pass the check and fail the script halfway through ("stof").
TEST(AutomationParseTest, NumbersTooCloseToZeroAreRefusedBeforeTheScriptRuns) {
  struct Case {
    const char* script;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"set-float volume 1e-50\n", "line 1: \"1e-50\" is too close to 0 (usage: set-float KEY VALUE)"},
      {"wait 0.5\nset-float volume -1e-39\n", "line 2: \"-1e-39\" is too close to 0"},
      {"wait 1e-320\n", "line 1: \"1e-320\" is too close to 0"},
      {"tilt 0 1e-45 0\n", "line 1: \"1e-45\" is too close to 0"},
      {"expect-float volume 1 4.9e-324\n", "line 1: \"4.9e-324\" is too close to 0"},
      // The smallest normal values and zero in any spelling convert.
      {"set-float volume 1.2e-38\nset-float volume -0\nset-float volume 0e-999\n", ""},
      {"wait 2.2250738585072014e-308\nexpect-float volume 1e-30 0\n", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = parses(c.script, error);
    EXPECT_EQ(ok, *c.error == '\0') << c.script << error;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.script;
  }
  for (const char* v : {"1.2e-38", "-0", "0e-999"}) EXPECT_NO_THROW(std::stof(v)) << v;
  for (const char* v : {"2.2250738585072014e-308", "1e-30"}) EXPECT_NO_THROW(std::stod(v)) << v;
}

std::string nested(int depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// A script's values are bounded as its files are: JSON no deeper than a content file may be, and frame counts
// no longer than the week `wait` allows. Both used to pass the check: the first crashed in the comparison,
// the second ran for years.
TEST(AutomationParseTest, DeepValuesAndEndlessFrameCountsAreRefusedBeforeTheScriptRuns) {
  struct Case {
    std::string script;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"expect-field a B c " + nested(100000) + "\n", "line 1: the value: nested deeper than 32768 levels"},
      {"wait 1\nexpect-field a B c [" + nested(32769) + ",1] 0.5\n",
       "line 2: the value: nested deeper than 32768 levels"},
      {"expect-field a B c " + nested(32768) + "\nexpect-field a B c [[1],2]\n", ""},
      // What is not JSON is compared as text, however it nests.
      {"expect-field a B c " + std::string(100000, '[') + "\n", ""},
      {"frames 2147483647\n", "line 1: \"2147483647\" is more frames than one week"},
      {"frames 10\nframes 36288001\n", "line 2: \"36288001\" is more frames than one week"},
      {"frames 36288000\nframes 0\n", ""},
      {"frames -1\n", "line 1: \"-1\" is negative"},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = parses(c.script, error);
    const std::string shown = c.script.substr(0, 40);
    EXPECT_EQ(ok, c.error.empty()) << shown << " " << error.substr(0, 200);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << shown;
    EXPECT_LT(error.size(), 400u) << shown;
  }
}

// At run time: a value as deep as the check allows is compared without a deep copy or dump, and the failure
// quotes only its start; a frame count is held to a week of the run's own frame step, before anything runs.
TEST(AutomationRunTest, BoundedValuesAndFramesHoldWhileTheScriptRuns) {
  struct Case {
    std::string args;
    std::string script;
    int status;
    std::string message;
  };
  const std::string deep = "[" + nested(32767) + ",330]";  // 32768 levels
  const Case cases[] = {
      {"--phone --scene HudTest",
       "wait 0.1\nexpect-field steeringWheel Steering_Controller steeringWheelTouchPos " + deep + "\n", 1,
       "Steering_Controller.steeringWheelTouchPos is "},
      {"--frame-dt 1", "frames 1\nframes 604801\n", 2,
       "line 2: frames 604801: more than one week of 1 s frames"},
      {"--frame-dt 1", "quit\nframes 604800\n", 0, ""},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    testing_support::GameRun r = testing_support::runGame(c.args, c.script, dir);
    const std::string shown = c.script.substr(0, 80);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out.substr(0, 400);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << shown << "\n" << r.out.substr(0, 400);
    EXPECT_LT(r.out.size(), 1000u) << shown;
  }
}

}  // namespace
