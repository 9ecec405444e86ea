// The `consent` script command answers the consent form of a headless run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/sdk/consent_sdk.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// How one script went: `status` is 2 when it did not parse, otherwise what the run returned, and
// `err` holds the text that explains a failure.
struct ScriptResult {
  int status = 0;
  std::string err;
};

// A parse error returns before anything runs, so the runtime is untouched. The script's ordinary
// output is collected and dropped.
ScriptResult runScript(Runtime& runtime, const std::string& script) {
  std::istringstream in(script);
  std::vector<ScriptLine> lines;
  std::string error;
  if (!Automation::parse(in, lines, error)) return {2, error};
  std::ostringstream out, err;
  int status = Automation::run(runtime, lines, out, err);
  return {status, err.str()};
}

}  // namespace

TEST(ConsentCommandTest, AcceptAndDenyAnswerTheShownFormAndFailWithoutOne) {
  // Each answer gets its own save folder and runtime, so nothing stored by accept can reach the
  // deny round.
  for (const char* answer : {"accept", "deny"}) {
    SCOPED_TRACE(answer);
    testing_support::TempDir save;
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = BARRICADE_ASSETS_DIR;
    options.saveDir = save.path();
    options.logToStderr = false;
    Runtime runtime(options);
    ASSERT_TRUE(runtime.start());
    auto* consent = runtime.engine().service<sdk::ConsentSdk>();
    ASSERT_TRUE(consent);

    // No form has been asked for yet. The script parses, so the status is 1 from the run and not 2
    // from the parser.
    ScriptResult r = runScript(runtime, std::string("consent ") + answer + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("consent " + std::string(answer) + ": no consent form is shown"), std::string::npos)
        << r.err;

    Lifetime owner;
    int answered = 0;
    // The form is requested inside the update's callback, because it can only be loaded once the
    // consent information has been answered.
    consent->update({false, sdk::DebugGeography::EEA, {sdk::ConsentSdk::kSimulatorId}}, owner, [&](auto) {
      consent->loadAndShowConsentFormIfRequired(owner, [&](auto) { ++answered; });
    });
    // The wait lets the update and the form arrive before the command looks for one.
    r = runScript(runtime, std::string("wait 1\nconsent ") + answer + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(consent->formShowing());
    EXPECT_EQ(consent->consentStatus(),
              std::string(answer) == "accept" ? sdk::ConsentStatus::Obtained : sdk::ConsentStatus::Required);
  }
  testing_support::TempDir save;
  RuntimeOptions options;
  options.headless = true;
  options.assetsDir = BARRICADE_ASSETS_DIR;
  options.saveDir = save.path();
  options.logToStderr = false;
  Runtime runtime(options);
  // This runtime is never started: the bad word is rejected while parsing, so the whole message
  // can be compared.
  EXPECT_EQ(runScript(runtime, "consent maybe\n").err,
            "line 1: unknown consent answer \"maybe\" (accept or deny) (usage: consent accept|deny)");
}
