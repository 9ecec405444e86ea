#include "diagnostics/simple_logger.h"

#include <gtest/gtest.h>

#include "diagnostics/simple_logger_reset.h"
#include "platform/services/log.h"
#include "support/scratch_dir.h"

namespace {

class SimpleLoggerTest : public ::testing::Test {
 protected:
  testing_support::SimpleLoggerReset reset;
  engine::test::LogCapture log;
};

// The game never turns the switch off again, so the whole story is one test.
TEST_F(SimpleLoggerTest, SwitchBufferPlatformLogAndClear) {
  int updates = 0;
  SimpleLogger::setOnLogUpdate([&] { ++updates; });

  SimpleLogger::AddLog(std::string("early"));
  SimpleLogger::AddLogError(std::string("early error"));
  EXPECT_EQ(SimpleLogger::GetLogs(), "");
  EXPECT_FALSE(SimpleLogger::IsInitialized());
  EXPECT_EQ(updates, 0);
  // Off, an error still reaches the developer log; an information line does not.
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, engine::LogType::Error);
  EXPECT_EQ(lines[0].message, "early error");

  SimpleLogger::Initialize();
  SimpleLogger::AddLog(std::string("a"));
  SimpleLogger::AddLogError(std::string("b"));
  EXPECT_EQ(SimpleLogger::GetLogs(), "\na\nb");
  lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].type, engine::LogType::Log);
  EXPECT_EQ(lines[1].message, "a");
  EXPECT_EQ(lines[2].type, engine::LogType::Error);
  EXPECT_EQ(lines[2].message, "b");
  EXPECT_EQ(updates, 2);

  SimpleLogger::ClearLogs();
  EXPECT_TRUE(SimpleLogger::IsInitialized());
  SimpleLogger::AddLog(42);  // any value's text form
  SimpleLogger::AddLog("c");
  EXPECT_EQ(SimpleLogger::GetLogs(), "\n42\nc");
}

}  // namespace
