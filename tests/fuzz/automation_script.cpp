// The headless automation script whose text is the input: every line is parsed and checked, and the script
// is accepted or refused with "line N: ..." naming a line of it, and every value a check accepts converts.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fuzz_support.h"
#include "platform/automation/automation.h"

using engine::Automation;

namespace {

// The commands convert their checked values with std::stoi, std::stof and std::stod: a value a check
// accepts must convert, or the script fails halfway through instead of being refused before it runs.
template <class Convert>
bool converts(Convert convert, const std::string& s) {
  try {
    convert(s);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void checkValue(const std::string& s) {
  const auto toInt = [](const std::string& v) { return std::stoi(v); };
  const auto toFloat = [](const std::string& v) { return std::stof(v); };
  const auto toDouble = [](const std::string& v) { return std::stod(v); };
  if (Automation::checkInt(s).empty() || Automation::checkCount(s).empty()) FUZZ_CHECK(converts(toInt, s));
  if (Automation::checkFrames(s).empty())
    FUZZ_CHECK(converts(toInt, s) && std::stoi(s) <= Automation::kMaxFrames);
  if (Automation::checkFloat(s).empty()) FUZZ_CHECK(converts(toFloat, s));
  if (Automation::checkNumber(s).empty() || Automation::checkSeconds(s).empty() ||
      Automation::checkTolerance(s).empty())
    FUZZ_CHECK(converts(toDouble, s));
}

}  // namespace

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
    for (const engine::ScriptLine& l : lines) {
      FUZZ_CHECK(Automation::find(l.command) != nullptr);
      for (const std::string& arg : l.args) checkValue(arg);
    }
  } else {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
  }
  return 0;
}
