/*
 * Turns button texts into panel switches, scene loads and advert calls for a level without
 * progress. GamePlayDesign is the entry; opening a panel ends in GamePaused, GameWon or
 * GameFailed, reached directly or from the advert's callback. These three call OpenPanel, which
 * clears moveStarted_, while the moves out of a panel set it, so a panel acts once. The won and
 * failed results go through the coroutine ResultMenu, which takes the panel to open as a member
 * function pointer.
 */
#include "level/test_controller.h"

#include "ads/ad_manager.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "state/scene_refs.h"

using engine::GameObject;
using engine::Ref;
using scene_refs::show;

namespace {

// False also without an AdManager, so callers then take the path that opens the panel with no
// advert.
bool interstitialReady() {
  AdManager* m = AdManager::Instance();
  return m && m->IsReadyInterstitial();
}

void loadInterstitial() {
  if (AdManager* m = AdManager::Instance()) m->LoadInterstitial();
}

}  // namespace

void Test::Awake() {
  engine::Time::setTimeScale(1);
}

void Test::GamePlayDesign(const std::string& name) {
  AdManager* m = AdManager::Instance();
  // Only these five leave a panel, so only they are held back: after "resume", a "menu" in the
  // same frame returns early. "pause", "won" and "failed" pass, as they bring a panel up.
  const bool move =
      name == "resume" || name == "menu" || name == "restart" || name == "next" || name == "skip";
  // Two fingers lifted in one frame would make a second move.
  if (move && PanelBusy()) return;
  if (name == "pause") {
    if (interstitialReady()) {
      // The advert may close after this component is gone, so the callback holds a Ref and does
      // nothing once get() gives null.
      Ref<Test> self(this);
      m->ShowInterstitial([self] {
        if (Test* t = self.get()) t->GamePaused();
      });
    } else {
      GamePaused();
      loadInterstitial();
    }
  } else if (name == "resume") {
    moveStarted_ = true;
    if (m) m->HideMRecBanner();
    show(pausePanel, false);
    show(gamePlayPanel, true);
    engine::Time::setTimeScale(1);
  } else if (name == "menu") {
    if (m) m->HideMRecBanner();
    const int previous = engine::SceneManager::GetActiveScene().buildIndex - 1;
    if (previous < 0) {
      engine::Log::error("Test: the scene \"" + engine::SceneManager::GetActiveScene().name +
                         "\" has no scene before it to return to");
      return;
    }
    // Set only after the check above: from build index 0, previous is -1 and the move is refused,
    // so the panel's other buttons must stay usable.
    moveStarted_ = true;
    engine::SceneManager::LoadScene(previous);
  } else if (name == "restart" || name == "next") {
    moveStarted_ = true;
    if (m) m->HideMRecBanner();
    ReloadScene();
  } else if (name == "skip") {
    if (m) m->HideMRecBanner();
    if (m && m->IsReadyRewardedVideo()) {
      // Asked in frame 120, another move in frame 120 is refused and one in frame 121 is accepted.
      rewardedAskedFrame_ = engine::Time::frameCount();
      Ref<Test> self(this);
      m->ShowRewardedVideo(AdManager::AdClosed([self] {
        if (Test* t = self.get()) t->SkipLevel();
      }));
    }
    // Switched off whether or not an advert was shown; CheckRewarderdLoaded decides again when the
    // failed panel next opens.
    if (engine::Button* b = skipButton.get()) b->interactable = false;
  } else if (name == "won") {
    ShowLevelText("LEVEL COMPLETED");
    StartCoroutine(LoadLevelWonMenu());
  } else if (name == "failed") {
    ShowLevelText("LEVEL FAILED");
    StartCoroutine(LoadLevelFailedMenu());
  }
}

void Test::GamePaused() {
  // Without this, the moveStarted_ left by an earlier "resume" would make the buttons of the next
  // pause panel dead.
  OpenPanel();
  show(pausePanel, true);
  show(gamePlayPanel, false);
  if (AdManager* m = AdManager::Instance()) m->ShowMRecBanner();
  engine::Time::setTimeScale(0);
}

void Test::OpenPanel() {
  moveStarted_ = false;
}

bool Test::PanelBusy() const {
  return moveStarted_ || rewardedAskedFrame_ == engine::Time::frameCount();
}

void Test::SkipLevel() {
  ReloadScene();
}

void Test::ReloadScene() {
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
}

void Test::ShowLevelText(const std::string& textLabel) {
  if (engine::Text* t = levelText.get()) {
    t->text = textLabel;
    t->gameObject()->SetActive(true);
  }
}

void Test::HideLevelText(const std::string& textLabel) {
  if (engine::Text* t = levelText.get()) {
    t->text = textLabel;
    t->gameObject()->SetActive(false);
  }
}

engine::Coroutine Test::LoadLevelWonMenu() {
  return ResultMenu(&Test::GameWon);
}

engine::Coroutine Test::LoadLevelFailedMenu() {
  return ResultMenu(&Test::GameFailed);
}

engine::Coroutine Test::ResultMenu(void (Test::*panel)()) {
  // Real seconds, so the wait also ends while the time scale is 0.
  co_await engine::WaitForSecondsRealtime{1.0f};
  HideLevelText("");
  if (!interstitialReady()) {
    (this->*panel)();
    loadInterstitial();
    co_return;
  }
  // Covers the game for one more second before the advert; GameWon and GameFailed take the cover
  // away again.
  show(preAdPanel, true);
  co_await engine::WaitForSecondsRealtime{1.0f};
  // An advert gone during the cover's second would never call back: the panel opens without it.
  if (!interstitialReady()) {
    (this->*panel)();
    loadInterstitial();
    co_return;
  }
  Ref<Test> self(this);
  // Instance() needs no null check: interstitialReady() was true just above and nothing suspends
  // the coroutine in between.
  AdManager::Instance()->ShowInterstitial([self, panel] {
    if (Test* t = self.get()) (t->*panel)();
  });
}

void Test::GameWon() {
  OpenPanel();
  show(preAdPanel, false);
  show(wonPanel, true);
  show(gamePlayPanel, false);
  if (AdManager* m = AdManager::Instance()) m->ShowMRecBanner();
}

void Test::GameFailed() {
  OpenPanel();
  show(preAdPanel, false);
  // Runs before the panel is shown, so the skip button appears in its right state.
  CheckRewarderdLoaded();
  show(failedPanel, true);
  show(gamePlayPanel, false);
  if (AdManager* m = AdManager::Instance()) m->ShowMRecBanner();
}

void Test::CheckRewarderdLoaded() {
  AdManager* m = AdManager::Instance();
  const bool ready = m && m->IsReadyRewardedVideo();
  if (engine::Button* b = skipButton.get()) b->interactable = ready;
  if (!ready && m) m->LoadRewardedVideo();
}

BARRICADE_COMPONENT(Test) {
  t.field("gamePlayPanel", &Test::gamePlayPanel);
  t.field("levelText", &Test::levelText);
  t.field("preAdPanel", &Test::preAdPanel);
  t.field("pausePanel", &Test::pausePanel);
  t.field("wonPanel", &Test::wonPanel);
  t.field("failedPanel", &Test::failedPanel);
  t.field("skipButton", &Test::skipButton);
  t.method("GamePlayDesign", &Test::GamePlayDesign);
}
