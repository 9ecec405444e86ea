/*
 * Covers the two on-screen views of logging. StatusText takes lines from the platform log, on
 * whichever thread they were written, and appends them to its label in a colour chosen by
 * severity. LogWindow empties its label together with the SimpleLogger buffer.
 */
#include "diagnostics/status_text.h"

#include <gtest/gtest.h>

#include <thread>

#include "diagnostics/log_window.h"
#include "diagnostics/simple_logger.h"
#include "diagnostics/simple_logger_reset.h"
#include "platform/services/log.h"
#include "support/test_world.h"

namespace {

TEST(StatusTextTest, MirrorsLogLinesColouredBySeverityFromAnyThread) {
  testing_support::TestWorld world;
  auto* label = world.engine.createObject("Status")->AddComponent<StatusText>();
  EXPECT_TRUE(label->richText);
  label->text = "earlier\n";
  engine::Log::warning("x");
  // Joining at once fixes the order: "y" is logged after "x" and before the label is checked.
  std::thread([] { engine::Log::error("y"); }).join();
  EXPECT_EQ(label->text, "earlier\n");  // lines arrive on the main thread's next frame
  world.frames(1);
  EXPECT_EQ(label->text, "earlier\n<color=yellow>x</color>\n\r<color=red>y</color>\n\r");
  engine::Log::info("z");
  engine::Destroy(label->gameObject());
  world.frames(2);  // the queued line finds the label gone and does nothing
}

TEST(StatusTextTest, ColoursBySeverity) {
  using engine::LogType;
  EXPECT_STREQ(StatusText::colorFor(LogType::Error), "red");
  EXPECT_STREQ(StatusText::colorFor(LogType::Exception), "red");
  EXPECT_STREQ(StatusText::colorFor(LogType::Warning), "yellow");
  EXPECT_STREQ(StatusText::colorFor(LogType::Assert), "white");
  EXPECT_STREQ(StatusText::colorFor(LogType::Log), "white");
  // A value outside the named severities still gets a colour, the same white as a plain log line.
  EXPECT_STREQ(StatusText::colorFor(static_cast<LogType>(42)), "white");
}

class LogWindowTest : public ::testing::Test {
 protected:
  // Declared before the world, so it is destroyed after it: the logger's last reset comes once the
  // world's objects are gone.
  testing_support::SimpleLoggerReset reset;
  testing_support::TestWorld world;
};

TEST_F(LogWindowTest, ClearLogEmptiesTheLabelAndTheBuffer) {
  SimpleLogger::Initialize();
  SimpleLogger::AddLog("a");
  auto* g = world.engine.createObject("LogWindow");
  auto* window = g->AddComponent<LogWindow>();
  window->logText = g->AddComponent<engine::Text>();
  window->logText->text = "shown";
  window->ClearLog();
  EXPECT_EQ(window->logText->text, "");
  EXPECT_EQ(SimpleLogger::GetLogs(), "");
}

}  // namespace
