#pragma once
// The controller of one level scene: builds the level template and the player's car when it is created,
// runs the back key and the countdown, dispatches every HUD button by its object name, and plays out the
// level's end (failed panel with revive, win panel with coins, the interstitial-gated moves).
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/content/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"

class Game_Design : public engine::Component {
 public:
  // The controller of the loaded level scene, looked up on first use and again once the cached one is gone;
  // null when the scene has none.
  static Game_Design* Instance();

  int Level_number = 0;
  std::vector<engine::Prefab> Player_Car;
  std::vector<engine::Prefab> CurrentLevel;
  engine::Ref<engine::GameObject> levelReference;
  engine::Ref<engine::GameObject> GamePlaypanel;
  engine::Ref<engine::GameObject> Pausepanel;
  engine::Ref<engine::GameObject> Setting_Panel;
  engine::Ref<engine::GameObject> Failedpanel;
  engine::Ref<engine::GameObject> Winpanel;
  engine::Ref<engine::Text> Level_No;
  engine::Ref<engine::Text> GameOver_Text;
  engine::Ref<engine::AudioSource> ads;
  engine::AudioClipRef click;
  engine::AudioClipRef Car_Explosion;
  engine::Ref<engine::GameObject> Pause_Str;
  engine::Ref<engine::GameObject> close;
  engine::Ref<engine::GameObject> Resume_Str;
  engine::Ref<engine::GameObject> helpPanel;
  engine::Ref<engine::GameObject> preAdPanel;
  engine::MaterialRef Floor;
  // Set by a revive; the car controller reads and clears it.
  static inline bool isRevived = false;
  engine::Ref<engine::Text> levelFailedText;
  float startTime = -1;
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::GameObject> nonRevive;
  engine::Ref<engine::GameObject> revive;
  engine::Ref<engine::GameObject> noThanks;
  engine::Ref<engine::Text> LevelCompleteCoins;
  engine::Ref<engine::GameObject> LeveCompleteDoubleCoinsBtn;
  bool repeatLevel = false;

  // Coins paid at the end of a level.
  static constexpr int kFirstWinCoins = 100;
  static constexpr int kReplayWinCoins = 20;

  // The level's uniform scale and floor tiling by level number.
  static float LevelScale(int levelNumber);
  static float FloorTiling(int levelNumber);

  void Awake() override;
  void Start() override;
  void Update() override;

  // Every HUD button calls this with its own object; the object's name selects the action.
  void GamePlayDesign(engine::GameObject* btn_name);

  void ShowGameOverText(const std::string& text);
  void HideGameOverText(const std::string& text);
  void HideHelp();
  void ExplosionSound();
  void ClickTick();

  // The level's ends, started by the car.
  void GameFailedLogic();
  void WinConditionWait();

  // Asks for a rewarded advert and pays `RewardType` once it has been watched to the end.
  void BuyRewarded(enumRewardType RewardType);
  // The same, for a button binding that names the reward ("DoubleCoins", "Revive", "SkipLevel").
  void BuyRewardedNamed(const std::string& rewardName);
  // Advances to the next level without an advert.
  void Skip();

  // The moves out of a panel, each behind an interstitial when one is ready.
  engine::Coroutine OnBtnResume();
  engine::Coroutine OnBtnRestart();
  engine::Coroutine OnBtnNext();
  engine::Coroutine OnBtnMenu();

  void OnResume();
  void OnRestart();
  void OnMenu();
  void NextSceneLoad(bool isNext);
  void UnlockNextLevel(bool getCoins);
  void UpdateCoinUI(int rewardCoins, bool doubleCoins);
  void OnTimerFinish();
  void ShowNoThanks();
  void OnRewardedVideoClosed(enumRewardType rewardType);
  void FailedConditionWait();

 private:
  // Plays the pause: panels first, the time scale stops a moment later so the click is heard.
  engine::Coroutine PauseRoutine();
  // Shows the first ready interstitial behind the pre-advert cover, then runs `move`; with none ready (or
  // none left after the cover's second) runs it at once and asks for all three variants.
  engine::Coroutine InterstitialThen(std::function<void()> move);
  void BuildLevelAndCar();
  // The stored level to play, brought into 1..number of levels.
  int PlayableLevel();
  // The stored car when it exists and is owned, else car 0.
  int PlayableCar();
  // Takes the player's car and where it stands now, for the help to see it drive off.
  void FindCar();
  // A panel comes up: it starts with no move made, and it covers the help.
  void OpenPanel();
  // Whether the shown panel has made its move already, or asked for a rewarded advert this frame.
  bool PanelBusy() const;
  // Starts the shown panel's one move; false when it has made it already.
  bool BeginMove();
  // The revive offer is up: the failed panel with its revive group.
  bool ReviveOffered() const;

  engine::RoutineId noThanksRoutine_ = 0;
  // A move out of the shown panel is under way; the next panel to open clears it.
  bool moveStarted_ = false;
  // The frame in which a rewarded advert was asked for: an unpaid close is not reported, so the panel is
  // held for that frame only.
  int rewardedAskedFrame_ = -1;
  // The car as it was spawned: the help goes once it has moved.
  engine::Ref<engine::GameObject> car_;
  engine::Vector3 carStart_;
};
