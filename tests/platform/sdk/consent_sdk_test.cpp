/*
 * Drives the consent SDK through update, form and answer on simulated engine time, checking the
 * status and whether adverts may be requested. An update settles the status after its latency.
 * Where consent is required, a form then loads, stays up until accept or deny, and the callback
 * fires. The status lives in a file in the test folder, so opening a second instance on the same
 * folder stands in for the next run of the game. Nothing advances unless the world is run, because
 * the SDK waits on a clock registered with the engine.
 */
#include "platform/sdk/consent_sdk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/sdk/sdk_clock.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;

namespace {

struct ConsentWorld {
  ConsentWorld() { world.engine.addSystem(&clock); }
  // Instances opened from one world share its folder and clock, so a later one reads what an
  // earlier one stored.
  std::unique_ptr<ConsentSdk> open() { return std::make_unique<ConsentSdk>(world.dir.path(), clock); }
  // Updates with a debug geography on a test device and waits for the answer.
  std::optional<FormError> update(ConsentSdk& sdk, DebugGeography where,
                                  std::vector<std::string> ids = {"SIMULATOR"}) {
    std::optional<FormError> error;
    bool done = false;
    sdk.update({false, where, std::move(ids)}, owner, [&](std::optional<FormError> e) {
      error = std::move(e);
      done = true;
    });
    // The two runs bracket the latency: the answer must be absent 0.05 s before it and present
    // 0.05 s after it. An SDK that answered at once would fail the first check.
    world.run(ConsentSdk::kUpdateLatency - 0.05);
    EXPECT_FALSE(done);
    world.run(0.1);
    EXPECT_TRUE(done);
    return error;
  }

  SdkClock clock;
  testing_support::TestWorld world;
  Lifetime owner;
};

}  // namespace

TEST(ConsentSdkTest, TheDebugGeographyOfATestDeviceDecidesWhetherConsentIsRequired) {
  struct Case {
    DebugGeography where;
    std::vector<std::string> ids;
    ConsentStatus expected;
  };
  // A well-formed id other than SIMULATOR, the one id these tests use for a test device.
  const std::string device = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {
      {DebugGeography::EEA, {"SIMULATOR"}, ConsentStatus::Required},
      {DebugGeography::RegulatedUSState, {"SIMULATOR"}, ConsentStatus::Required},
      {DebugGeography::NotEEA, {"SIMULATOR"}, ConsentStatus::NotRequired},
      {DebugGeography::Other, {"SIMULATOR"}, ConsentStatus::NotRequired},
      {DebugGeography::Disabled, {"SIMULATOR"}, ConsentStatus::NotRequired},
      {DebugGeography::EEA,
       {device},
       ConsentStatus::NotRequired},  // not a test device: the debug one is ignored
      {DebugGeography::EEA, {}, ConsentStatus::NotRequired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.where));
    // A new world per case gives an empty folder. A shared one would carry the previous case's
    // stored status into the Unknown check below.
    ConsentWorld w;
    auto sdk = w.open();
    EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(sdk->canRequestAds());
    EXPECT_FALSE(w.update(*sdk, c.where, c.ids));
    EXPECT_EQ(sdk->consentStatus(), c.expected);
    // Required is not enough to request adverts: with no answer given yet, only the NotRequired
    // cases may.
    EXPECT_EQ(sdk->canRequestAds(), c.expected == ConsentStatus::NotRequired);
    EXPECT_EQ(w.open()->consentStatus(), c.expected);  // stored in the folder
  }
}

TEST(ConsentSdkTest, TheFormAnswerIsStoredAcrossInstancesAndResetForgetsIt) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "deny");
    ConsentWorld w;
    auto sdk = w.open();
    w.update(*sdk, DebugGeography::EEA);
    int calls = 0;
    std::optional<FormError> error;
    sdk->loadAndShowConsentFormIfRequired(w.owner, [&](std::optional<FormError> e) {
      ++calls;
      error = std::move(e);
    });
    // The form has to load first, so it cannot be up in the same call that asked for it.
    EXPECT_FALSE(sdk->formShowing());
    w.world.run(ConsentSdk::kFormLatency + 0.05);
    ASSERT_TRUE(sdk->formShowing());
    w.world.run(10);  // the form waits for the player
    EXPECT_EQ(calls, 0);
    accept ? sdk->accept() : sdk->deny();
    EXPECT_FALSE(sdk->formShowing());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error);
    sdk->accept();  // no form up: nothing happens
    EXPECT_EQ(calls, 1);
    // Denying leaves the status at Required, the same as before the form, so a denial blocks
    // adverts and the form comes back on the next run.
    const ConsentStatus expected = accept ? ConsentStatus::Obtained : ConsentStatus::Required;
    EXPECT_EQ(sdk->consentStatus(), expected);
    EXPECT_EQ(sdk->canRequestAds(), accept);

    auto next = w.open();  // the next run
    EXPECT_EQ(next->consentStatus(), expected);
    // Updating again under EEA must not turn a stored Obtained back into Required, or players
    // would be asked again on each run.
    w.update(*next, DebugGeography::EEA);
    EXPECT_EQ(next->consentStatus(), expected);
    bool done = false;
    next->loadAndShowConsentFormIfRequired(w.owner, [&](std::optional<FormError>) { done = true; });
    w.world.run(ConsentSdk::kFormLatency + 0.05);
    EXPECT_EQ(next->formShowing(), !accept);  // obtained: no form again
    EXPECT_EQ(done, accept);

    // In the deny round the form is still up at this point, so reset is also exercised with an
    // open form.
    next->reset();
    EXPECT_EQ(next->consentStatus(), ConsentStatus::Unknown);
    EXPECT_EQ(w.open()->consentStatus(), ConsentStatus::Unknown);
  }
}

TEST(ConsentSdkTest, FormAndUpdateErrorsReachTheCallback) {
  ConsentWorld w;
  auto sdk = w.open();
  std::vector<std::optional<FormError>> results;
  auto done = [&](std::optional<FormError> e) { results.push_back(std::move(e)); };
  // The error arrives through the callback after a frame or two, and the status is still Unknown
  // because no update has run.
  sdk->loadAndShowConsentFormIfRequired(w.owner, done);  // before any update
  w.world.frames(2);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->code, 3);

  // Applies to one update: the next call below goes through without being armed again.
  sdk->failNextUpdate("No internet connection.");
  auto error = w.update(*sdk, DebugGeography::EEA);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "No internet connection.");
  EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Unknown);

  w.update(*sdk, DebugGeography::EEA);
  sdk->loadAndShowConsentFormIfRequired(w.owner, done);
  sdk->loadAndShowConsentFormIfRequired(w.owner, done);  // the first one's form is loading
  w.world.run(ConsentSdk::kFormLatency + 0.05);
  // Entry 0 is from the call before any update, entry 1 is the second of the two calls above. The
  // first of them has not reported, since its form is up and unanswered.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1]->code, 3);
  EXPECT_TRUE(sdk->formShowing());
  ASSERT_TRUE(sdk->lastParameters());
  EXPECT_EQ(sdk->lastParameters()->debugGeography, DebugGeography::EEA);
  EXPECT_EQ(sdk->lastParameters()->testDeviceIds, std::vector<std::string>{"SIMULATOR"});
}

TEST(ConsentSdkTest, AnUnreadableStoredFileCountsAsUnknownAndIsKeptAside) {
  ConsentWorld w;
  w.world.dir.write(ConsentSdk::kFileName, "{not json");
  // The capture has to exist before open(), because the stored file is read while the instance is
  // being constructed.
  engine::test::LogCapture log;
  auto sdk = w.open();
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("consent.json is not readable"), std::string::npos);
  EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Unknown);
  EXPECT_TRUE(std::filesystem::exists(w.world.dir.path() / "consent.json.unreadable"));
  // A damaged file does not block later writes: the new answer is stored and read back by another
  // instance.
  w.update(*sdk, DebugGeography::NotEEA);
  EXPECT_EQ(w.open()->consentStatus(), ConsentStatus::NotRequired);
}

TEST(ConsentSdkTest, AnUnderAgePlayerIsShownNoForm) {
  ConsentWorld w;
  auto sdk = w.open();
  bool done = false;
  // The leading true marks the player as under age; the update helper passes false there, so this
  // test calls the SDK directly.
  sdk->update({true, DebugGeography::EEA, {"SIMULATOR"}}, w.owner, [](std::optional<FormError>) {});
  w.world.run(ConsentSdk::kUpdateLatency + 0.05);
  EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Required);
  // Set only when the callback comes without an error, so being under age counts as a normal
  // finish. Consent stays ungiven and adverts stay blocked.
  sdk->loadAndShowConsentFormIfRequired(w.owner, [&](std::optional<FormError> e) { done = !e; });
  w.world.run(ConsentSdk::kFormLatency + 0.05);
  EXPECT_FALSE(sdk->formShowing());
  EXPECT_TRUE(done);
  EXPECT_FALSE(sdk->canRequestAds());
}
