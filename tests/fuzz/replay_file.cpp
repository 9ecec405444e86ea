// The text of a recording (`--replay FILE`): it is read through and accepted, or refused with an error that
// names the line ("line N: ...") or says the file is empty, quoting no more than a bounded part of it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/replay.h"

namespace {

// The longest error the reader may give: its own words and an excerpt, never the input whole.
constexpr size_t kMaxError = 1024;

bool readRecording(const std::string& text, std::string& error) {
  return engine::Replay::read(text, error).has_value();
}

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  std::string error;
  if (readRecording(text, error)) {
    FUZZ_CHECK(error.empty());
    return 0;
  }
  FUZZ_CHECK(error.size() <= kMaxError);
  if (error == "empty") {
    FUZZ_CHECK(lineCount(text) == 0);
    return 0;
  }
  FUZZ_CHECK(error.rfind("line ", 0) == 0);
  const size_t line = std::strtoul(error.c_str() + 5, nullptr, 10);
  FUZZ_CHECK(line >= 1 && line <= lineCount(text));
  return 0;
}
