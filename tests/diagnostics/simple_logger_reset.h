#pragma once
// The in-game logger is one static switch and buffer: a test holding this starts from it off and empty, and
// leaves it so, whether its assertions pass or not.
#include "diagnostics/simple_logger.h"

namespace testing_support {

struct SimpleLoggerReset {
  SimpleLoggerReset() { SimpleLogger::resetForTests(); }
  ~SimpleLoggerReset() { SimpleLogger::resetForTests(); }
  SimpleLoggerReset(const SimpleLoggerReset&) = delete;
  SimpleLoggerReset& operator=(const SimpleLoggerReset&) = delete;
};

}  // namespace testing_support
