// The headless automation script whose text is the input: every line is parsed and checked, and the script
// is accepted or refused with "line N: ..." naming a line of it.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fuzz_support.h"
#include "platform/automation/automation.h"

using engine::Automation;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  std::istringstream in(text);
  std::vector<engine::ScriptLine> lines;
  std::string error;
  if (Automation::parse(in, lines, error)) {
    FUZZ_CHECK(error.empty());
    for (const engine::ScriptLine& l : lines) FUZZ_CHECK(Automation::find(l.command) != nullptr);
  } else {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
  }
  return 0;
}
