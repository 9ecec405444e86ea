/*
 * Runs a level scene from its build to the move that leaves it. Awake builds the level and the car
 * from the stored numbers, Update drives the back key, the countdown and the help, and the car's
 * failure or win opens an end panel. Resume, restart, next and menu pass through BeginMove, which
 * lets one move through until OpenPanel clears its flag, and then InterstitialThen, which runs the
 * move at once or when the advert closes. Rewarded adverts go through BuyRewarded, and
 * OnRewardedVideoClosed pays. Progress is kept in Static_Variables and read again by the next
 * scene's Awake, so it must be written before a scene is loaded.
 */
#include "level/game_design.h"

#include <cstdio>
#include <utility>

#include "ads/ad_manager.h"
#include "analytics/firebase_setup.h"
#include "controls/input_ctr.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "state/extension_methods.h"
#include "state/scene_loader.h"
#include "state/scene_refs.h"

using engine::GameObject;
using engine::Ref;
using scene_refs::isShown;
using scene_refs::setText;
using scene_refs::show;
using SV = Static_Variables;

namespace {

engine::Ref<Game_Design> instance;

// Every advert call goes through here: a level run without the advertising object plays on without adverts.
AdManager* adverts() {
  return AdManager::Instance();
}

// May be null too, so callers test the pointer before sending an event, and a level plays on
// without analytics.
FirebaseSetup* analytics() {
  return FirebaseSetup::Instance();
}

// How far the car goes on the ground before the first level's help makes way, in metres.
constexpr float kHelpMoveDistance = 0.5f;

// The variant picked before the cover goes up; it is kept through the wait so that the same one is
// checked again and then shown.
enum class Interstitial { None, Plain, Med, AllPrices };

// The first ready variant, plain first.
Interstitial readyInterstitial() {
  AdManager* m = adverts();
  if (!m) return Interstitial::None;
  if (m->IsReadyInterstitial()) return Interstitial::Plain;
  if (m->IsReadyInterstitialMed()) return Interstitial::Med;
  if (m->IsReadyInterstitialAllPrices()) return Interstitial::AllPrices;
  return Interstitial::None;
}

// Asks again about the chosen variant alone: another that became ready in the meantime does not
// count. True also means that the manager exists, which InterstitialThen relies on when it shows
// the advert.
bool stillReady(Interstitial chosen) {
  AdManager* m = adverts();
  if (!m) return false;
  switch (chosen) {
    case Interstitial::Plain:
      return m->IsReadyInterstitial();
    case Interstitial::Med:
      return m->IsReadyInterstitialMed();
    case Interstitial::AllPrices:
      return m->IsReadyInterstitialAllPrices();
    case Interstitial::None:
      break;
  }
  return false;
}

void requestInterstitials() {
  if (AdManager* m = adverts()) {
    m->LoadInterstitial();
    m->LoadInterstitialMed();
    m->LoadInterstitialAllPrices();
  }
}

// "LEVEL 07", "LEVEL 12", "LEVEL 123".
std::string levelCaption(int levelNumber) {
  // Room for any 32-bit int: at most 11 characters with the sign, plus the terminator. The width
  // of 2 is a minimum, so 123 is not cut.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", levelNumber);
  return std::string("LEVEL ") + digits;
}

// The stored lock is looked up for whichever car SV::carIndex names, so the index is switched for
// the read and put back. A return between the two writes would leave the wrong car selected.
bool carLocked(int car) {
  int shown = SV::carIndex;
  SV::carIndex = car;
  bool locked = SV::CarLocked.get() != 0;
  SV::carIndex = shown;
  return locked;
}

}  // namespace

Game_Design* Game_Design::Instance() {
  if (!instance) instance = engine::FindObjectOfType<Game_Design>(true);
  return instance.get();
}

// Steps by range: level 7 gives 1, level 8 gives 0.4, level 31 gives 0.5, and level 81 and above,
// like any number below 1, falls through to 0.425.
float Game_Design::LevelScale(int n) {
  if (n >= 1 && n <= 7) return 1.0f;
  if (n >= 8 && n <= 30) return 0.4f;
  if (n >= 31 && n <= 80) return 0.5f;
  return 0.425f;
}

float Game_Design::FloorTiling(int n) {
  // The whole range test picks the value, as ?: binds more loosely than ||: levels 7 and 101 give
  // 2, levels 8, 100 and 301 give 1.
  return (n >= 1 && n <= 7) || (n >= 101 && n <= 300) ? 2.0f : 1.0f;
}

// ---- set-up and frame tick ----

void Game_Design::Awake() {
  // A pause leaves the time scale at 0, and OnRestart and OnMenu do not set it back, so a level
  // starts by setting it.
  engine::Time::setTimeScale(1);
  // SV::level is the progress that UnlockNextLevel raises, not the level being played: replaying
  // level 1 with level 2 unlocked shows no help.
  if (SV::level.get() > 1) HideHelp();
  // A source on this object replaces the one set in the scene; without one, the scene's stays.
  if (auto* own = GetComponent<engine::AudioSource>()) ads = own;
  // A stored value other than 0 or 1 leaves the volume as it is.
  int sound = SV::soundValue.get();
  if (sound == 1) engine::AudioListener::setVolume(1);
  if (sound == 0) engine::AudioListener::setVolume(0);
  // Must come before the build, which writes SV::Level_Selected and SV::carIndex for this level.
  SV::ResetValue();
  BuildLevelAndCar();
}

// Brings the stored level into range: with 80 templates, 95 becomes 80 and 0 becomes 1. With no
// templates the stored number comes back unchanged, so the caller still has to check it before
// using it as an index.
int Game_Design::PlayableLevel() {
  const int stored = SV::levelno.get();
  const int count = static_cast<int>(CurrentLevel.size());
  if (count == 0) {
    engine::Log::error("Game_Design on " + gameObject()->path() + ": no level templates; level " +
                       std::to_string(stored) + " cannot be built");
    return stored;
  }
  if (stored >= 1 && stored <= count) return stored;
  const int played = stored < 1 ? 1 : count;
  engine::Log::error("Game_Design: the stored level " + std::to_string(stored) +
                     " is not one of levels 1 to " + std::to_string(count) + "; level " +
                     std::to_string(played) + " is played");
  // Written back so that later steps, such as the + 1 in NextSceneLoad, count from the level
  // really played.
  SV::levelno = played;
  return played;
}

// Unlike the level, a replaced car is not written back: the stored choice stays. With an empty
// list this returns 0, which is no valid index, so the caller rules that out first.
int Game_Design::PlayableCar() {
  const int stored = SV::iCarIndex.get();
  const int count = static_cast<int>(Player_Car.size());
  if (stored < 0 || stored >= count) {
    engine::Log::error("Game_Design: the stored car " + std::to_string(stored) + " is not one of cars 0 to " +
                       std::to_string(count - 1) + "; car 0 is driven");
    return 0;
  }
  // Car 0 is the fallback, so its lock is not looked at.
  if (stored != 0 && carLocked(stored)) {
    engine::Log::error("Game_Design: the stored car " + std::to_string(stored) +
                       " is still locked; car 0 is driven");
    return 0;
  }
  return stored;
}

void Game_Design::BuildLevelAndCar() {
  // A number set in the scene overrides the stored level, and is stored first so that
  // PlayableLevel checks its range as well.
  if (Level_number > 0) SV::levelno = Level_number;
  const int n = PlayableLevel();
  // The level being played and the level chosen for play move together; a scene started without the
  // menu's level select gets them in step here.
  SV::Level_Selected = n;
  setText(Level_No, levelCaption(n));

  // A template is read when it is first built; one that cannot be built has logged why, and the level is
  // played as one without a template.
  GameObject* level = nullptr;
  // Levels count from 1 and templates from 0, so level 1 is CurrentLevel[0]. The range is tested
  // again because n may be anything when the list is empty.
  if (n >= 1 && n <= static_cast<int>(CurrentLevel.size()) && CurrentLevel[n - 1])
    level = engine::Instantiate(CurrentLevel[n - 1]);
  levelReference = level;
  if (level) {
    const float s = LevelScale(n);
    level->transform().setLocalScale({s, s, s});
  } else if (!CurrentLevel.empty()) {
    engine::Log::error("Game_Design: level " + std::to_string(n) + " has no template");
  }
  if (Floor) {
    const float t = FloorTiling(n);
    Floor->mainTextureScale = {t, t};
  }

  // Searched after the level is instantiated, so that a spawn point inside the template can be
  // found. Without one, no car is spawned.
  GameObject* spawn = GameObject::FindWithTag("Spawn_Point");
  if (!spawn) return;
  if (Player_Car.empty()) {
    engine::Log::error("Game_Design on " + gameObject()->path() + ": no car templates; no car is spawned");
    return;
  }
  const int car = PlayableCar();
  if (!Player_Car[car]) {
    engine::Log::error("Game_Design: car " + std::to_string(car) + " has no template");
    return;
  }
  // The car's paint reads its stored colour by carIndex, which only the menu sets otherwise.
  SV::carIndex = car;
  engine::Instantiate(Player_Car[car], spawn->transform().position(), spawn->transform().rotation());
}

void Game_Design::Start() {
  HideGameOverText("");
  // Awake has already spawned the car, so its starting position can be taken here, before the
  // first Update.
  if (isShown(helpPanel)) FindCar();
}

void Game_Design::FindCar() {
  if (GameObject* car = GameObject::FindWithTag("Player")) {
    car_ = car;
    carStart_ = car->transform().position();
  }
}

void Game_Design::Update() {
  // The back key waits while the pre-advert cover (and the advert behind it) is up: the move it covers is
  // already on its way.
  if (!SV::gameWin && !SV::isFailed && !isShown(preAdPanel)) {
    const bool back = engine::Input::GetKeyDown("escape");
    // The back key goes through the same button actions as a tap, with their guards. Settings come
    // first, then an open pause panel resumes, and with neither open the game pauses.
    if (isShown(Setting_Panel)) {
      if (back) GamePlayDesign(close.get());
    } else if (back && !isShown(Pausepanel)) {
      GamePlayDesign(Pause_Str.get());
    } else if (back) {
      GamePlayDesign(Resume_Str.get());
    }
  }

  // A startTime of -1 means that no countdown is running. It runs on game time, so it stands still
  // while the time scale is 0.
  if (startTime > -1) {
    const int seconds = static_cast<int>(startTime);
    setText(timerText, std::to_string(seconds));
    const float next = startTime - engine::Time::deltaTime();
    // Stored before the offer is ended below: OnTimerFinish sets -1 itself, and writing the count
    // after that call would start it again.
    startTime = next <= 0 ? -1 : next;
    // The offer reads "REVIVE BEFORE" the count: it ends as the count reaches 0.
    if (seconds == 0 && ReviveOffered()) OnTimerFinish();
  }

  if (isShown(helpPanel)) {
    if (!car_) FindCar();
    if (GameObject* car = car_.get()) {
      // Squares are compared to save the root: moving 0.3 in x and 0.45 in z gives 0.2925, above
      // 0.25, so the help goes.
      const engine::Vector3 moved = car->transform().position() - carStart_;
      // Settling on its wheels after the spawn is not a move; driving off is.
      if (moved.x * moved.x + moved.z * moved.z > kHelpMoveDistance * kHelpMoveDistance) HideHelp();
    }
  }
}

// Needed whenever a panel with moves comes up. The flag stays set after a resume, so without this
// call the next pause or end panel would refuse its buttons.
void Game_Design::OpenPanel() {
  moveStarted_ = false;
  HideHelp();
}

bool Game_Design::PanelBusy() const {
  return moveStarted_ || rewardedAskedFrame_ == engine::Time::frameCount();
}

bool Game_Design::BeginMove() {
  // Two fingers lifted in one frame, or a press behind the advert cover, would make a second move.
  if (PanelBusy()) return false;
  // Nothing but OpenPanel clears this, so a caller that gets true has to carry its move through.
  moveStarted_ = true;
  return true;
}

bool Game_Design::ReviveOffered() const {
  return isShown(Failedpanel) && isShown(revive);
}

// ---- buttons ----

void Game_Design::GamePlayDesign(GameObject* btn_name) {
  // The back key passes scene references that may be unset.
  if (!btn_name) return;
  // The object names are the contract with the scene: a renamed button no longer matches and does
  // nothing.
  const std::string& name = btn_name->name();
  // Blocks pause, settings and resume once the level is over; restart, next and menu must still
  // work from the end panels.
  const bool ended = SV::gameWin || SV::isFailed;
  AdManager* m = adverts();

  if (name == "pause") {
    if (ended) return;
    if (m) m->HideBanner();
    ClickTick();
    StartCoroutine(PauseRoutine());
  } else if (name == "setting") {
    if (ended) return;
    HideHelp();
    if (m) {
      m->HideBanner();
      m->ShowMRecBanner();
    }
    ClickTick();
    show(GamePlaypanel, false);
    show(Setting_Panel, true);
    SV::disableEnginedSound = true;
  } else if (name == "close") {
    engine::Time::setTimeScale(1);
    if (m) m->HideMRecBanner();
    SV::disableEnginedSound = false;
    ClickTick();
    show(Setting_Panel, false);
    show(GamePlaypanel, true);
  } else if (name == "steering" || name == "arrow" || name == "accel") {
    ClickTick();
    // The hub advances the stored type one step, so the type before the wanted one is stored first.
    SV::iControlType = name == "steering" ? 2 : (name == "arrow" ? 0 : 1);
    if (Input_CTR* hub = Input_CTR::Instance.get()) hub->ChangeControl();
  } else if (name == "left" || name == "right") {
    ClickTick();
    if (Input_CTR* hub = Input_CTR::Instance.get()) hub->drivePosition(name);
  } else if (name == "vibration") {
    ClickTick();
    if (Input_CTR* hub = Input_CTR::Instance.get()) hub->Vibration();
  } else if (name == "resume") {
    // The end of the level is tested first, so a refused resume does not use up the panel's move.
    if (ended || !BeginMove()) return;
    if (m) m->HideMRecBanner();
    StartCoroutine(OnBtnResume());
  } else if (name == "restart") {
    if (!BeginMove()) return;
    if (m) m->HideMRecBanner();
    StartCoroutine(OnBtnRestart());
  } else if (name == "next") {
    if (!BeginMove()) return;
    if (m) m->HideMRecBanner();
    StartCoroutine(OnBtnNext());
  } else if (name == "skipLevel") {
    // Tests without BeginMove: the advert may be missing or closed unpaid, and the panel's other
    // buttons must still work then.
    if (PanelBusy()) return;
    if (m) m->HideMRecBanner();
    BuyRewarded(enumRewardType::SkipLevel);
  } else if (name == "menu") {
    if (!BeginMove()) return;
    if (m) m->HideMRecBanner();
    StartCoroutine(OnBtnMenu());
  } else if (name == "revive") {
    if (PanelBusy() || !ReviveOffered()) return;
    if (m) m->HideMRecBanner();
    BuyRewarded(enumRewardType::Revive);
    if (FirebaseSetup* fb = analytics()) fb->ReviveRewardedAdClickEvent(SV::GetTimeStamp());
  } else if (name == "noThanks") {
    if (PanelBusy() || !ReviveOffered()) return;
    OnTimerFinish();
    if (FirebaseSetup* fb = analytics()) fb->ReviveInterstitialAdClickEvent(SV::GetTimeStamp());
  }
}

engine::Coroutine Game_Design::PauseRoutine() {
  OpenPanel();
  show(Pausepanel, true);
  show(GamePlaypanel, false);
  SV::disableEnginedSound = true;
  if (AdManager* m = adverts()) m->ShowMRecBanner();
  co_await engine::WaitForSecondsRealtime{0.05f};
  // A resume within the wait has already restarted time; the pause would freeze a game with no panel.
  if (isShown(Pausepanel)) engine::Time::setTimeScale(0);
}

// ---- captions and sounds ----

void Game_Design::ShowGameOverText(const std::string& text) {
  if (engine::Text* t = GameOver_Text.get()) {
    t->gameObject()->SetActive(true);
    t->text = text;
  }
}

void Game_Design::HideGameOverText(const std::string& text) {
  if (engine::Text* t = GameOver_Text.get()) {
    t->gameObject()->SetActive(false);
    t->text = text;
  }
}

void Game_Design::HideHelp() {
  if (isShown(helpPanel)) helpPanel->SetActive(false);
}

void Game_Design::ExplosionSound() {
  if (engine::AudioSource* a = ads.get()) a->PlayOneShot(Car_Explosion);
}

void Game_Design::ClickTick() {
  if (engine::AudioSource* a = ads.get()) a->PlayOneShot(click);
}

// ---- level failed ----

void Game_Design::FailedConditionWait() {
  OpenPanel();
  HideGameOverText("");
  show(preAdPanel, false);
  show(Failedpanel, true);
  show(GamePlaypanel, false);
  SV::disableEnginedSound = true;
  if (AdManager* m = adverts()) m->ShowMRecBanner();
}

void Game_Design::GameFailedLogic() {
  FailedConditionWait();
  AdManager* m = adverts();
  // Decided once per failure: an advert that becomes ready later does not bring the offer up.
  const bool offer = m && m->IsReadyRewardedVideo();
  show(nonRevive, !offer);
  show(revive, offer);
  show(noThanks, false);
  setText(levelFailedText, offer ? "CONTINUE" : "LEVEL FAILED");
  // One pending no-thanks per failure: a failure after a revive starts its own 3.5 s.
  if (noThanksRoutine_) StopCoroutine(noThanksRoutine_);
  noThanksRoutine_ =
      StartCoroutine(ExtensionMethods::ExecuteAction([this] { ShowNoThanks(); }, 3.5f, false, ""));
  // Shows 5 for half a second, then 4, 3, 2 and 1 for a second each. The first frame below 1 shows
  // 0 and ends the offer, about 4.5 s after the failure. Without an offer the count just runs out.
  startTime = 5.5f;
  if (FirebaseSetup* fb = analytics())
    fb->LevelFailEvent(std::to_string(SV::levelno.get()), SV::GetTimeStamp(), SV::failedReason);
}

void Game_Design::ShowNoThanks() {
  show(noThanks, true);
}

// Ends the offer for the countdown, the no-thanks button and a paid revive alike. Setting -1 stops
// the count, so Update does not end the offer a second time.
void Game_Design::OnTimerFinish() {
  startTime = -1;
  show(nonRevive, true);
  show(revive, false);
  setText(levelFailedText, "LEVEL FAILED");
}

// ---- level won ----

void Game_Design::WinConditionWait() {
  // Comes before the panel is shown, so that the coin caption and repeatLevel are already those of
  // this win.
  UnlockNextLevel(true);
  HideGameOverText("");
  show(preAdPanel, false);
  show(Winpanel, true);
  show(GamePlaypanel, false);
  OpenPanel();
  SV::disableEnginedSound = true;
  if (AdManager* m = adverts()) m->ShowMRecBanner();
  if (FirebaseSetup* fb = analytics())
    fb->LevelCompleteEvent(std::to_string(SV::levelno.get()), static_cast<float>(SV::GetTimeStamp()));
}

void Game_Design::UnlockNextLevel(bool getCoins) {
  Static_Variables::SaveBatch won;  // the unlock and the coins, or neither
  // A first win is one on the newest unlocked level: with 5 unlocked and 5 selected, progress goes
  // to 6 and 100 coins are paid. Playing 5 again finds 6 and pays 20. A skip passes getCoins as
  // false and leaves coins and repeatLevel alone.
  if (SV::level.get() == SV::Level_Selected) {
    SV::level = SV::level.get() + 1;
    if (getCoins) {
      UpdateCoinUI(kFirstWinCoins, false);
      repeatLevel = false;
    }
  } else if (getCoins) {
    UpdateCoinUI(kReplayWinCoins, false);
    repeatLevel = true;
  }
}

void Game_Design::UpdateCoinUI(int rewardCoins, bool doubleCoins) {
  const int amount = doubleCoins ? 2 * rewardCoins : rewardCoins;
  // The balance grows by this call's amount, and the caption shows that amount, not the balance.
  SV::AddCoins(amount);
  setText(LevelCompleteCoins, "YOU GOT " + std::to_string(amount));
}

// ---- rewarded adverts ----

void Game_Design::BuyRewarded(enumRewardType RewardType) {
  if (PanelBusy()) return;
  AdManager* m = adverts();
  // With no advert ready nothing is marked, and the panel stays usable.
  if (!m || !m->IsReadyRewardedVideo()) return;
  rewardedAskedFrame_ = engine::Time::frameCount();
  // The advert may close after this scene has gone, so the callback holds a Ref and tests it
  // instead of keeping a bare pointer.
  Ref<Game_Design> self(this);
  m->ShowRewardedVideo(AdManager::AdClosed([self, RewardType] {
    if (Game_Design* g = self.get()) g->OnRewardedVideoClosed(RewardType);
  }));
}

void Game_Design::BuyRewardedNamed(const std::string& rewardName) {
  // An unknown name gives an empty optional, which equals none of the three; a known reward that a
  // level does not pay is turned down the same way.
  const auto type = rewardTypeNamed(rewardName);
  if (type == enumRewardType::DoubleCoins || type == enumRewardType::Revive ||
      type == enumRewardType::SkipLevel)
    return BuyRewarded(*type);
  engine::Log::error("Game_Design: a level pays no reward \"" + rewardName +
                     "\" (DoubleCoins, Revive or SkipLevel)");
}

void Game_Design::OnRewardedVideoClosed(enumRewardType rewardType) {
  std::string unit;
  int amount = 0;
  switch (rewardType) {
    case enumRewardType::SkipLevel:
      // The unlock must come first: it compares progress with Level_Selected, which NextSceneLoad
      // raises. With both at 5, progress becomes 6 and then the selection follows; the other way
      // round, 5 would be compared with 6 and nothing unlocked.
      UnlockNextLevel(false);
      NextSceneLoad(false);
      unit = SV::skipLevelReward;
      amount = 2;
      break;
    case enumRewardType::Revive:
      // Lets the back key, pause and settings work again, as they are refused while this is set.
      SV::isFailed = false;
      show(Failedpanel, false);
      show(GamePlaypanel, true);
      isRevived = true;
      OnTimerFinish();
      SV::disableEnginedSound = false;
      // Keeps a pending no-thanks from appearing after the revive. The id is zeroed so that the
      // next failure does not stop a routine that is already gone.
      if (noThanksRoutine_) StopCoroutine(std::exchange(noThanksRoutine_, 0));
      unit = SV::reviveReward;
      amount = 1;
      break;
    case enumRewardType::DoubleCoins:
      // Whether this was a first win cannot be worked out again here, because the win has already
      // raised the progress; repeatLevel remembers it.
      UpdateCoinUI(repeatLevel ? kReplayWinCoins : kFirstWinCoins, true);
      // Hidden once paid, so the same win is not doubled again from this button.
      show(LeveCompleteDoubleCoinsBtn, false);
      unit = SV::doubleCoinReward;
      amount = repeatLevel ? 2 * kReplayWinCoins : 2 * kFirstWinCoins;
      break;
    default:
      // Other reward types pay nothing here and send no event.
      return;
  }
  if (FirebaseSetup* fb = analytics())
    fb->AdRewardEvent(unit, SV::adFormat, SV::adSource, SV::adNetWork, amount, SV::GetTimeStamp());
}

void Game_Design::Skip() {
  if (!BeginMove()) return;
  // The same order as for a paid skip: unlock while Level_Selected is still the current level.
  UnlockNextLevel(false);
  NextSceneLoad(false);
}

// ---- moves out of a panel ----

engine::Coroutine Game_Design::InterstitialThen(std::function<void()> move) {
  const Interstitial chosen = readyInterstitial();
  if (chosen == Interstitial::None) {
    move();
    requestInterstitials();
    co_return;
  }
  // Nothing in this function takes the cover down again; the moves passed in hide it themselves,
  // and a new one has to do the same.
  show(preAdPanel, true);
  // Waits in real time because a move out of the pause panel starts with the time scale at 0.
  co_await engine::WaitForSecondsRealtime{1.0f};
  // An advert that expired or was taken during the cover's second would never call back: the move goes on
  // without it.
  if (!stillReady(chosen)) {
    move();
    requestInterstitials();
    co_return;
  }
  Ref<Game_Design> self(this);
  // The callback owns a copy of the move, since this coroutine has ended by the time the advert
  // closes. The move uses the controller, so it runs only if that still exists.
  AdManager::AdClosed over = [self, move] {
    if (self.get()) move();
  };
  // Not null: stillReady has just found the manager, with no wait in between.
  AdManager* m = adverts();
  switch (chosen) {
    case Interstitial::Plain:
      m->ShowInterstitial(std::move(over));
      break;
    case Interstitial::Med:
      m->ShowInterstitialMed(std::move(over));
      break;
    case Interstitial::AllPrices:
      m->ShowInterstitialAllPrices(std::move(over));
      break;
    case Interstitial::None:
      break;
  }
}

// This and the next three are plain functions that hand back InterstitialThen's coroutine for
// GamePlayDesign to start.
engine::Coroutine Game_Design::OnBtnResume() {
  return InterstitialThen([this] { OnResume(); });
}

engine::Coroutine Game_Design::OnBtnRestart() {
  return InterstitialThen([this] { OnRestart(); });
}

engine::Coroutine Game_Design::OnBtnNext() {
  return InterstitialThen([this] { NextSceneLoad(true); });
}

engine::Coroutine Game_Design::OnBtnMenu() {
  return InterstitialThen([this] { OnMenu(); });
}

void Game_Design::OnResume() {
  ClickTick();
  show(preAdPanel, false);
  show(Pausepanel, false);
  show(GamePlaypanel, true);
  SV::disableEnginedSound = false;
  // Undoes PauseRoutine's stop; moveStarted_ stays set until the next panel opens.
  engine::Time::setTimeScale(1);
}

void Game_Design::OnRestart() {
  show(preAdPanel, false);
  ClickTick();
  // The stored level is unchanged, so the new scene builds the same one.
  Scene_Loader::LoadScene(true, "Restart");
  if (FirebaseSetup* fb = analytics()) fb->ReplyLevelButtonClickEvent(SV::GetTimeStamp(), SV::levelno.get());
}

void Game_Design::OnMenu() {
  show(preAdPanel, false);
  ClickTick();
  Scene_Loader::LoadScene(false, "Menu");
  if (FirebaseSetup* fb = analytics()) fb->ReturnHomeButtonClickEvent(SV::GetTimeStamp());
}

void Game_Design::NextSceneLoad(bool isNext) {
  show(preAdPanel, false);
  SV::Level_Selected = SV::Level_Selected + 1;
  // Raised together with Level_Selected, so the two stay in step for the next scene.
  SV::levelno = SV::levelno.get() + 1;
  // Reports the number of the level being entered, as levelno is already raised: leaving 5 sends
  // 6. Skips pass false and send nothing.
  if (FirebaseSetup* fb = analytics(); fb && isNext)
    fb->NextLevelButtonClickEvent(SV::GetTimeStamp(), SV::levelno.get());
  ClickTick();
  // Looks at the unlocked level, not the one just selected: with 80 templates, progress of 80
  // loads a level, while 81 goes to the menu with Is_Next set.
  if (static_cast<int>(CurrentLevel.size()) >= SV::level.get()) {
    Scene_Loader::LoadScene(true, "Restart");
  } else {
    SV::Is_Next = true;
    Scene_Loader::LoadScene(false, "Menu");
  }
}

BARRICADE_COMPONENT(Game_Design) {
  t.field("Level_number", &Game_Design::Level_number);
  t.field("Player_Car", &Game_Design::Player_Car);
  t.field("CurrentLevel", &Game_Design::CurrentLevel);
  t.field("levelReference", &Game_Design::levelReference);
  t.field("GamePlaypanel", &Game_Design::GamePlaypanel);
  t.field("Pausepanel", &Game_Design::Pausepanel);
  t.field("Setting_Panel", &Game_Design::Setting_Panel);
  t.field("Failedpanel", &Game_Design::Failedpanel);
  t.field("Winpanel", &Game_Design::Winpanel);
  t.field("Level_No", &Game_Design::Level_No);
  t.field("GameOver_Text", &Game_Design::GameOver_Text);
  t.field("ads", &Game_Design::ads);
  t.field("click", &Game_Design::click);
  t.field("Car_Explosion", &Game_Design::Car_Explosion);
  t.field("Pause_Str", &Game_Design::Pause_Str);
  t.field("close", &Game_Design::close);
  t.field("Resume_Str", &Game_Design::Resume_Str);
  t.field("helpPanel", &Game_Design::helpPanel);
  t.field("preAdPanel", &Game_Design::preAdPanel);
  t.field("Floor", &Game_Design::Floor);
  t.field("levelFailedText", &Game_Design::levelFailedText);
  t.field("startTime", &Game_Design::startTime);
  t.field("timerText", &Game_Design::timerText);
  t.field("nonRevive", &Game_Design::nonRevive);
  t.field("revive", &Game_Design::revive);
  t.field("noThanks", &Game_Design::noThanks);
  t.field("LevelCompleteCoins", &Game_Design::LevelCompleteCoins);
  t.field("LeveCompleteDoubleCoinsBtn", &Game_Design::LeveCompleteDoubleCoinsBtn);
  t.field("repeatLevel", &Game_Design::repeatLevel);
  t.method("GamePlayDesign", &Game_Design::GamePlayDesign);
  // Bound to the overload that takes a name, since a button binding passes the reward as text.
  t.method("BuyRewarded", &Game_Design::BuyRewardedNamed);
  t.method("Skip", &Game_Design::Skip);
}
