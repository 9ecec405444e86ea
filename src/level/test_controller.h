#pragma once
// A plain level controller for scenes without progress: it switches its panels, pauses, reloads or leaves
// the scene, and puts interstitial and rewarded adverts in front of those moves. No coins, no analytics.
// Registered as "Test"; every button calls GamePlayDesign with its own fixed text.
#include <string>

#include "platform/core/coroutine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

class Test : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gamePlayPanel;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::GameObject> preAdPanel;
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> wonPanel;
  engine::Ref<engine::GameObject> failedPanel;
  // Interactable only while a rewarded advert is ready.
  engine::Ref<engine::Button> skipButton;

  // "pause", "resume", "menu", "restart", "next", "skip", "won", "failed"; any other text does nothing.
  void GamePlayDesign(const std::string& name);

  // The scene starts with time running, also when it was reloaded from the pause panel.
  void Awake() override;

  void GamePaused();
  void SkipLevel();
  void ShowLevelText(const std::string& textLabel);
  void HideLevelText(const std::string& textLabel);
  engine::Coroutine LoadLevelWonMenu();
  engine::Coroutine LoadLevelFailedMenu();
  void GameWon();
  void GameFailed();
  void CheckRewarderdLoaded();
  void UnlockNextLevel() {}

 private:
  // The caption's second, then the interstitial (when one is ready) in front of `panel`.
  engine::Coroutine ResultMenu(void (Test::*panel)());
  void ReloadScene();
  // A panel comes up with no move made yet.
  void OpenPanel();
  // Whether the shown panel has made its move already, or asked for a rewarded advert this frame.
  bool PanelBusy() const;

  // A move out of the shown panel is under way; the next panel to open clears it.
  bool moveStarted_ = false;
  // The frame in which a rewarded advert was asked for: an unpaid close is not reported, so the panel is
  // held for that frame only.
  int rewardedAskedFrame_ = -1;
};
