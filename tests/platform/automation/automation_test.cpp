// Script values are checked before anything runs: a value the commands could not convert is refused there.
#include "platform/automation/automation.h"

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

}  // namespace
