// The layout check as a script runs it: one line per finding and a count per check, labels measured with the
// desktop text layout, and a summary that fails the script when anything was found.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;

TEST(LayoutCheckCommandTest, CountsEveryCheckAndTheSummaryFailsOnAnyFinding) {
  testing_support::TempDir dir;
  GameRun r =
      testing_support::runGame("--scene AdTest --ads none",
                               "screen-size 1280 720\nwait 1\ncheck-layout demo\nscreen-size 640 360\n"
                               "frames 1\ncheck-layout small\ncheck-layout-summary\n",
                               dir);
  EXPECT_EQ(r.out.find("labels not measured"), std::string::npos) << r.out;
  std::smatch first, second, total;
  const std::string out = r.out;
  ASSERT_TRUE(std::regex_search(out, first,
                                std::regex("check-layout demo 1280x720 safe \\[0 0 1280 720\\]: "
                                           "(\\d+) findings?\n")))
      << r.out;
  ASSERT_TRUE(std::regex_search(out, second,
                                std::regex("check-layout small 640x360 safe \\[0 0 640 360\\]: "
                                           "(\\d+) findings?\n")))
      << r.out;
  ASSERT_TRUE(std::regex_search(out, total, std::regex("layout findings: (\\d+)\n"))) << r.out;
  int found = std::stoi(first[1]) + std::stoi(second[1]);
  EXPECT_EQ(std::stoi(total[1]), found);
  EXPECT_EQ(r.status, found > 0 ? 1 : 0) << r.out;
  // Every finding line names the check, the screen and a rule, before the count.
  std::regex finding(
      "check-layout (demo|small) \\d+x\\d+ safe \\[[-\\d ]+\\]: "
      "(overlap|off-screen|outside-safe|under-advert|small-target|text): .+");
  int lines = 0;
  const std::regex anyFinding("check-layout [^\n]*: [a-z-]+: [^\n]*");
  for (std::sregex_iterator it(out.begin(), out.end(), anyFinding), end; it != end; ++it) {
    EXPECT_TRUE(std::regex_match(it->str(), finding)) << it->str();
    ++lines;
  }
  EXPECT_EQ(lines, found) << r.out;
}

TEST(LayoutCheckCommandTest, ALabelIsOneWord) {
  testing_support::TempDir dir;
  GameRun r = testing_support::runGame("--scene AdTest --ads none", "check-layout \"two words\"\n", dir);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("a layout check's label is one word"), std::string::npos) << r.out;
}

}  // namespace
