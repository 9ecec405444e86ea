#include "ads/admob_ads_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/admob_consent_controller.h"
#include "ads/fake_adapter.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/input/input.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;

namespace {

using Timeline = std::vector<std::string>;

// Process-wide advertising state back to a fresh process.
void resetStatics() {
  // Statics outlive any single engine, so without this reset a test would begin with the instance
  // and start-up state left by the one before it.
  AdManager::_instance.reset();
  AdmobAdsController::resetForTests();
  ThreadSaveExecutor::clearTasks();
  ThreadSaveExecutor::Instance.reset();
}

// One run of the game: an engine with the SDK stand-ins over a save folder, and the advertising object
// (three fake adapters, the manager, the consent and start-up components) in its splash scene. Adapter calls
// and log lines go to one timeline.
struct AdRun {
  explicit AdRun(const std::filesystem::path& save, int geography = 2,
                 const std::string& controllerFields = "{}", const std::string& managerFields = "{}",
                 const std::string& extraObjects = "", bool logOn = true) {
    resetStatics();
    if (logOn) SimpleLogger::Initialize();
    for (EngineSystem* s : std::initializer_list<EngineSystem*>{&clock, &screen, &input, &events, &overlay})
      world.engine.addSystem(s);
    screen.setClosesItself(false);
    admob = std::make_unique<AdmobSdk>(clock, screen, profile);
    consent = std::make_unique<ConsentSdk>(save, clock);
    world.engine.setService<AdmobSdk>(admob.get());
    world.engine.setService<ConsentSdk>(consent.get());
    // Keeps only the newest line: for "A\nB", rfind gives 1 and substr(2) yields "B". With no
    // newline, rfind gives npos, which wraps to 0 when one is added, so the whole text is taken.
    SimpleLogger::setOnLogUpdate([this] {
      std::string logs = SimpleLogger::GetLogs();
      timeline.push_back(logs.substr(logs.rfind('\n') + 1));
    });
    // Records the request to load the loading interstitial instead of performing it, so its place
    // after AdMob's start can be checked.
    AdmobAdsController::loadLoadingInterstitial = [this] { timeline.push_back("LoadingInterstitial.Load"); };
    // Extra objects go first and bring their own comma, so an empty extraObjects still gives a
    // valid one-element array.
    world.addScene("Splash", "[" + extraObjects + (extraObjects.empty() ? "" : ",") +
                                 advertisingObject(geography, controllerFields, managerFields) + "]");
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(world.engine.loadSceneNow("Splash"));
    // The adapters exist only once the scene is loaded, so they are attached to the timeline here,
    // before the first frame that initializes them.
    for (FakeAdAdapter* a : world.engine.find("Advertising")->GetComponents<FakeAdAdapter>())
      a->calls = &timeline;
  }
  ~AdRun() {
    // The callback captures this, and timeline, declared last, is the first member destroyed.
    // Detaching it keeps a line logged during the rest of the teardown from reaching a dead
    // vector.
    SimpleLogger::setOnLogUpdate(nullptr);
    resetStatics();
  }
  // Static so that a test can put a second, identical object into another scene. Each adapter
  // entry can end in a comma because the AdManager component always follows.
  static std::string advertisingObject(int geography, const std::string& controllerFields,
                                       const std::string& managerFields) {
    std::string adapters;
    for (const char* n : {"AdMob", "UnityAds", "Applovin"})
      adapters += R"({"type": "FakeAdAdapter", "fields": {"name": ")" + std::string(n) + "\"}},";
    return R"({"name": "Advertising", "components": [)" + adapters + R"({"type": "AdManager", "fields": )" +
           managerFields + R"(}, {"type": "AdmobConsentController", "fields": {"debugGeography": )" +
           std::to_string(geography) + R"(}}, {"type": "AdmobAdsController", "fields": )" + controllerFields +
           "}]}";
  }
  // Returns nullptr for a name outside the three built in advertisingObject; the tests dereference
  // the result directly, so they must use one of those.
  FakeAdAdapter* adapter(const std::string& name) {
    for (FakeAdAdapter* a : world.engine.find("Advertising")->GetComponents<FakeAdAdapter>())
      if (a->name == name) return a;
    return nullptr;
  }
  AdmobAdsController* controller() {
    return world.engine.find("Advertising")->GetComponent<AdmobAdsController>();
  }
  // Matches whole entries, not prefixes: a log line that ends in a status or error text must be
  // given in full.
  int count(const std::string& entry) const {
    return static_cast<int>(std::count(timeline.begin(), timeline.end(), entry));
  }
  // Presses and releases at the centre of the object's rectangle, with a frame between so that the
  // two are seen as separate states. If the object is missing, ASSERT_TRUE leaves only this
  // helper; the calling test carries on with a recorded failure.
  void tap(const char* name) {
    GameObject* g = world.engine.find(name);
    ASSERT_TRUE(g) << name;
    Vector2 p = g->GetComponent<RectTransform>()->screenRect().center();
    Input::state().fingerDown(1, p);
    world.frames(1);
    Input::state().fingerUp(1, p);
    world.frames(2);
  }

  // Declared first and so destroyed last, after the world and everything else that might still
  // log.
  testing_support::SimpleLoggerReset loggerReset;
  testing_support::TestWorld world;
  SdkClock clock;
  AdScreen screen;
  InputSystem input;
  EventSystem events;
  AdOverlay overlay;
  AdProfile profile;
  // Built from clock, screen and profile, and declared after them so that it is destroyed before
  // them.
  std::unique_ptr<AdmobSdk> admob;
  std::unique_ptr<ConsentSdk> consent;
  Timeline timeline;
};

// The lines the AdMob start-up completion writes, then what it starts.
Timeline admobStarted() {
  Timeline out;
  for (const auto& [name, status] : AdmobSdk::adapterStatuses())
    out.push_back("Adapter " + name + " is " + std::string(adapterStateName(status.state)));
  out.insert(out.end(),
             {"Google Mobile Ads initialization complete.", "AdMob.Initialize", "LoadingInterstitial.Load"});
  return out;
}

Timeline concat(std::initializer_list<Timeline> parts) {
  Timeline out;
  for (const Timeline& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// gtest makes a new fixture for each test, so runs inside one test can share save while separate
// tests never do.
class AdmobStartupTest : public ::testing::Test {
 protected:
  testing_support::TempDir save;
};

}  // namespace

TEST_F(AdmobStartupTest, ConsentNotRequiredStartsTheOtherNetworksAtOnceAndAdmobAfterGathering) {
  AdRun run(save.path(), 2);
  run.world.frames(1);
  EXPECT_EQ(run.timeline, (Timeline{"UnityAds.Initialize", "Applovin.Initialize",
                                    "Google Mobile Ads gathering consent.", "Gathering consent."}));
  // The two latencies are added because here AdMob starts only after the consent update has
  // arrived; the extra 0.1 carries the clock past the second one.
  run.world.run(ConsentSdk::kUpdateLatency + AdmobSdk::kStartLatency + 0.1);
  EXPECT_EQ(run.timeline,
            concat({{"UnityAds.Initialize", "Applovin.Initialize", "Google Mobile Ads gathering consent.",
                     "Gathering consent.", "Google Mobile Ads consent updated: NotRequired",
                     "Google Mobile Ads Initializing."},
                    admobStarted()}));
  EXPECT_FALSE(run.consent->formShowing());
  EXPECT_EQ(AdmobAdsController::_isInitialized, std::optional<bool>(true));
}

TEST_F(AdmobStartupTest, AStoredStatusThatAllowsAdsStartsAdmobBeforeGatheringAndOnlyOnce) {
  {
    // The inner scope ends this run before the next is built; otherwise its destructor would reset
    // the statics under the second run.
    AdRun first(save.path(), 2);
    first.world.run(2);
    ASSERT_EQ(first.consent->consentStatus(), ConsentStatus::NotRequired);
  }
  AdRun run(save.path(), 2);
  run.world.run(ConsentSdk::kUpdateLatency + AdmobSdk::kStartLatency + 0.1);
  // The stored status puts "Initializing." ahead of the gathering lines. The consent update then
  // arrives while that start is still pending and must not add a second "Initializing." line.
  EXPECT_EQ(run.timeline, concat({{"UnityAds.Initialize", "Applovin.Initialize",
                                   "Google Mobile Ads Initializing.", "Google Mobile Ads gathering consent.",
                                   "Gathering consent.", "Google Mobile Ads consent updated: NotRequired"},
                                  admobStarted()}));
}

TEST_F(AdmobStartupTest, TheConsentFormDecidesWhetherAdmobStartsAndItsAnswerIsKeptForTheNextRun) {
  struct Case {
    const char* button;
    ConsentStatus status;
    bool started;
  };
  // Accepting gives Obtained and starts AdMob; denying leaves the status at Required, so AdMob
  // stays off both in this run and in the next.
  for (const Case& c : {Case{"ConsentDialog/consentAccept", ConsentStatus::Obtained, true},
                        Case{"ConsentDialog/consentDeny", ConsentStatus::Required, false}}) {
    SCOPED_TRACE(c.button);
    testing_support::TempDir folder;
    {
      AdRun run(folder.path(), 1);  // EEA
      run.world.run(1);
      ASSERT_TRUE(run.consent->formShowing());
      ASSERT_TRUE(run.world.engine.find("ConsentDialog/consentDeny"));
      EXPECT_EQ(run.count("Google Mobile Ads Initializing."), 0);  // nothing before the answer
      EXPECT_FALSE(run.adapter("AdMob")->Initialized());
      run.tap(c.button);
      EXPECT_FALSE(run.consent->formShowing());
      EXPECT_FALSE(run.world.engine.find("ConsentDialog"));
      run.world.run(2);
      EXPECT_EQ(run.count("Google Mobile Ads consent updated: " + std::string(consentStatusName(c.status))),
                1);
      EXPECT_EQ(run.adapter("AdMob")->Initialized(), c.started);
      EXPECT_EQ(run.count("LoadingInterstitial.Load"), c.started ? 1 : 0);
      EXPECT_TRUE(run.adapter("UnityAds")->Initialized());  // the other networks never wait for consent
      EXPECT_EQ(run.consent->consentStatus(), c.status);
      // Showing the form again later does not start AdMob either.
      run.controller()->OpenPrivacyOptions();
      run.world.run(1);
      EXPECT_EQ(run.count("Showing privacy options form."), 1);
      // The form is answered only if it came up. Whatever happens here, the next run must still
      // read c.status from the folder.
      if (run.consent->formShowing()) run.tap("ConsentDialog/consentDeny");
      run.world.run(2);
      EXPECT_EQ(run.count("Privacy form opened successfully."), 1);
      EXPECT_EQ(run.adapter("AdMob")->Initialized(), c.started);
    }
    // Same folder, new process state: after one frame an accepted consent has already begun
    // AdMob's start, while a denied one has not.
    AdRun next(folder.path(), 1);
    EXPECT_EQ(next.consent->consentStatus(), c.status);
    next.world.frames(1);
    EXPECT_EQ(next.count("Google Mobile Ads Initializing."), c.started ? 1 : 0);  // before gathering
  }
}

TEST_F(AdmobStartupTest, AFailedAdmobStartIsRetriedOnlyByALaterConsentCompletion) {
  {
    AdRun first(save.path(), 2);
    first.world.run(2);
  }
  AdRun run(save.path(), 2);
  // Set before any frame runs, so it is the start triggered by the stored status that fails.
  run.admob->failNextStarts(1);
  // The stored status starts AdMob at once; gathering completes while it is still starting.
  run.world.run(ConsentSdk::kUpdateLatency + AdmobSdk::kStartLatency + 0.1);
  EXPECT_EQ(run.count("Google Mobile Ads Initializing."), 1);
  EXPECT_EQ(run.count("Google Mobile Ads initialization failed."), 1);
  // A failed start returns the flag to empty rather than false, which is what lets a later consent
  // completion try again.
  EXPECT_EQ(AdmobAdsController::_isInitialized, std::nullopt);
  run.world.run(30);  // nothing else retries it
  EXPECT_EQ(run.count("Google Mobile Ads Initializing."), 1);
  EXPECT_FALSE(run.adapter("AdMob")->Initialized());
  EXPECT_EQ(run.count("LoadingInterstitial.Load"), 0);

  run.controller()->InitializeMobileAdsConsent();
  run.world.run(ConsentSdk::kUpdateLatency + AdmobSdk::kStartLatency + 0.1);
  // The count covers the whole run: one failed start plus this one.
  EXPECT_EQ(run.count("Google Mobile Ads Initializing."), 2);
  EXPECT_TRUE(run.adapter("AdMob")->Initialized());
  EXPECT_EQ(run.count("LoadingInterstitial.Load"), 1);
  EXPECT_EQ(AdmobAdsController::_isInitialized, std::optional<bool>(true));
}

TEST_F(AdmobStartupTest, AConsentUpdateErrorIsLoggedAndTheStatusAloneDecides) {
  {
    AdRun first(save.path(), 2);
    first.world.run(2);
  }
  // The same update error meets both saves. Only the one holding NotRequired from the first run
  // starts AdMob, so the error itself neither blocks nor allows it.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored not required" : "fresh save");
    testing_support::TempDir fresh;
    AdRun run(stored ? save.path() : fresh.path(), 2);
    run.consent->failNextUpdate("offline");
    run.world.run(2);
    EXPECT_EQ(run.count("Failed to gather consent with error: offline"), 1);
    EXPECT_EQ(run.adapter("AdMob")->Initialized(), stored);
  }
}

TEST_F(AdmobStartupTest, TheAudienceSettingConfiguresTheAdmobSdkBeforeAnythingStarts) {
  struct Case {
    const char* fields;
    const char* families;
    const char* rating;
    Tag tag;
  };
  for (const Case& c : {Case{"{}", "false", "", Tag::Unspecified},
                        Case{R"({"directedForChildren": true})", "true", "G", Tag::True}}) {
    SCOPED_TRACE(c.fields);
    AdRun run(save.path(), 2, c.fields);
    // Still at its reset value, because the audience setting is applied in the first frame and not
    // while the scene loads.
    EXPECT_EQ(AdmobAdsController::designedForFamilies, "");
    run.world.frames(1);
    EXPECT_EQ(AdmobAdsController::designedForFamilies, c.families);
    const RequestConfiguration& rc = run.admob->requestConfiguration();
    EXPECT_EQ(rc.maxAdContentRating, c.rating);
    EXPECT_EQ(rc.tagForChildDirectedTreatment, c.tag);
    // Both tags follow directedForChildren together, whereas the consent request checked below
    // keeps its under-age flag false in either case.
    EXPECT_EQ(rc.tagForUnderAgeOfConsent, c.tag);
    EXPECT_EQ(rc.testDeviceIds, AdmobAdsController::TestDeviceIds);
    EXPECT_TRUE(run.admob->iosAppPauseOnBackground());
    EXPECT_TRUE(run.admob->raiseAdEventsOnMainThread());
    ASSERT_TRUE(run.consent->lastParameters());
    EXPECT_FALSE(run.consent->lastParameters()->tagForUnderAgeOfConsent);
    EXPECT_EQ(run.consent->lastParameters()->debugGeography, DebugGeography::NotEEA);
    EXPECT_EQ(run.consent->lastParameters()->testDeviceIds, AdmobAdsController::TestDeviceIds);
  }
}

TEST_F(AdmobStartupTest, TheLogWindowIsShownWithTheInGameLogOnAndDestroyedWithItOff) {
  for (bool logOn : {true, false}) {
    SCOPED_TRACE(logOn ? "log on" : "log off");
    // The manager's logWindow field refers to the extra object through its id, "log". That object
    // begins inactive, so finding it active proves the manager switched it on.
    AdRun run(save.path(), 2, "{}", R"({"logWindow": {"ref": "log"}})",
              R"({"name": "LogWindow", "id": "log", "active": false})", logOn);
    run.world.frames(1);
    // A search that skipped inactive objects could not tell a hidden window from a destroyed one.
    GameObject* window = run.world.engine.findIncludingInactive("LogWindow");
    EXPECT_EQ(window != nullptr, logOn);
    if (window) {
      EXPECT_TRUE(window->activeSelf());
    }
  }
}

TEST_F(AdmobStartupTest, ACopyOfTheAdvertisingObjectInALaterSceneStartsNothing) {
  AdRun run(save.path(), 2);
  run.world.run(2);
  ASSERT_TRUE(run.adapter("AdMob")->Initialized());
  Timeline before = run.timeline;
  run.world.addScene("Menu", "[" + AdRun::advertisingObject(2, "{}", "{}") + "]");
  ASSERT_TRUE(run.world.engine.loadSceneNow("Menu"));
  run.world.run(2);
  // Comparing the whole timeline means that even one further log line after the second scene loads
  // fails the test.
  EXPECT_EQ(run.timeline, before);
}

TEST_F(AdmobStartupTest, MissingSdksAreReportedAndNothingStarts) {
  AdRun run(save.path(), 1);
  // Removed after the scene has loaded but before its first frame, so start-up finds neither
  // service. The missing consent SDK is reported through the same message as a failed update.
  run.world.engine.setService<AdmobSdk>(nullptr);
  run.world.engine.setService<ConsentSdk>(nullptr);
  run.world.run(2);
  EXPECT_EQ(run.count("Failed to gather consent with error: this run has no consent SDK"), 1);
  EXPECT_EQ(run.count("Google Mobile Ads Initializing."), 0);
  EXPECT_FALSE(run.adapter("AdMob")->Initialized());
  EXPECT_TRUE(run.adapter("Applovin")->Initialized());
  // Even a direct call must leave the flag empty when there is no SDK to start.
  run.controller()->InitializeMobileAds();
  EXPECT_EQ(AdmobAdsController::_isInitialized, std::nullopt);
}

TEST_F(AdmobStartupTest, TheAdInspectorOpensOnceAdmobHasStarted) {
  AdRun run(save.path(), 2);
  // Called before any frame has run, so AdMob cannot have started and the inspector must report an
  // error. Only the prefix is matched, leaving the error text free to change.
  run.controller()->OpenAdInspector();
  run.world.frames(2);
  EXPECT_EQ(run.count("Opening ad Inspector."), 1);
  ASSERT_FALSE(run.timeline.empty());
  EXPECT_TRUE(std::any_of(run.timeline.begin(), run.timeline.end(), [](const std::string& l) {
    return l.starts_with("Ad Inspector failed to open with error: ");
  }));
  run.world.run(2);
  run.controller()->OpenAdInspector();
  run.world.frames(2);
  EXPECT_EQ(run.count("Ad Inspector opened successfully."), 1);
}
