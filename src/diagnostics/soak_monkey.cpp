/*
 * Drives a whole session from one seed. Once the save is written and the runtime started, each
 * turn of the loop queues input, runs one frame, checks the state it left and then drains the
 * errors logged meanwhile. The save, the start-up profile and the player each have their own
 * generator derived from the seed, so extra draws in one leave the sequences of the others alone.
 * Within one of them, adding, removing or reordering a draw changes what existing seeds play.
 */
#include "diagnostics/soak_monkey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <ostream>
#include <set>

#include "controls/autopilot.h"
#include "level/game_design.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "state/scene_refs.h"
#include "state/static_variables.h"

namespace soak {

using engine::GameObject;
using engine::Vector2;
using SV = Static_Variables;

// ---------------------------------------------------------------- generator

uint64_t Random::next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  // The state advances by an odd constant, so it passes through all 2^64 values before repeating.
  // These shifts and odd multiplications can each be undone, so two different states can't give
  // the same result.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Zero or a negative n gives 0 without drawing, so the sequence doesn't advance; n = 1 also gives
// 0 but does use up a number.
int Random::below(int n) {
  return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n));
}

// Both ends are included: between(1, 3) is 1 + below(3). An empty or reversed range gives lo
// without a draw.
int Random::between(int lo, int hi) {
  return hi <= lo ? lo : lo + below(hi - lo + 1);
}

double Random::uniform(double lo, double hi) {
  // The top 53 bits, as many as a double holds exactly, divided by 2^53 give a fraction from 0 up
  // to but not including 1.
  return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
}

// Since the fraction stays below 1, a p of 1 always succeeds and a p of 0 never does; both still
// use up a number.
bool Random::chance(double p) {
  return uniform(0, 1) < p;
}

// ---------------------------------------------------------------- what a seed starts with

namespace {

constexpr int kLevels = 560;
constexpr int kCars = 5;

// Chooses by position, so repeating an entry raises its odds: "fill" listed twice among six comes
// up one time in three. The list must not be empty, because the first entry would be read
// regardless.
const char* pick(Random& r, std::initializer_list<const char*> list) {
  return list.begin()[r.below(static_cast<int>(list.size()))];
}

// Builds one term such as "all.banner=nofill:latency=4:worker"; the part after the dot, the
// latency and the worker flag are each left out at times.
std::string adTerm(Random& r) {
  std::string net = pick(r, {"admob", "applovin", "unityads", "all"});
  if (r.chance(0.6))
    net += std::string(".") + pick(r, {"appopen", "banner", "mrec", "interstitial", "rewarded"});
  std::string term = net + "=" + pick(r, {"fill", "fill", "nofill", "fail", "fail-show", "skip"});
  if (r.chance(0.4)) term += ":latency=" + std::to_string(r.between(0, 12));
  if (r.chance(0.3)) term += ":worker";
  return term;
}

}  // namespace

Profile profile(uint64_t seed) {
  Random r(seed ^ 0x50A4ull);
  Profile p;
  p.ads = pick(r, {"normal", "normal", "all=fill", "none"});
  // Appends zero to four terms to the base. The loop count is drawn once, before the terms use the
  // same generator.
  for (int i = r.below(5); i > 0; --i) p.ads += "," + adTerm(r);
  // Rolls 0 to 6 leave the start scene unset, so seven seeds in ten begin where the game normally
  // does.
  const int scene = r.below(10);
  if (scene == 7) p.startScene = "Level";
  if (scene == 8) p.startScene = "SimpleLevel";
  if (scene == 9) p.startScene = "Menu";
  // Any day of 2024..2027, late evenings and month ends more often, for the day and month changes.
  const int year = r.between(2024, 2027);
  const int month = r.between(1, 12);
  // The upper bound comes from the month already drawn, so a date such as 30 February can't arise.
  const int day =
      r.chance(0.3) ? engine::daysInMonth(year, month) : r.between(1, engine::daysInMonth(year, month));
  const int hour = r.chance(0.3) ? 23 : r.between(0, 23);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, r.between(0, 59),
                r.between(0, 59));
  p.clock = text;
  p.phone = r.chance(0.5);
  return p;
}

// Values the caller has already set win over the seed's. The phone pose is the exception: the seed
// can turn it on but can't turn off one that was asked for. Headless is forced.
void applyProfile(uint64_t seed, engine::RuntimeOptions& options) {
  const Profile p = profile(seed);
  options.headless = true;
  if (!options.adsProfile) options.adsProfile = p.ads;
  if (!options.startScene) options.startScene = p.startScene;
  if (!options.clock) options.clock = p.clock;
  options.posePhone = options.posePhone || p.phone;
}

namespace {

// Half the seeds start from a save that has played a while: coins, levels, cars, a calendar.
void prepareSave(Random& r, engine::SettingsStore& store) {
  if (r.chance(0.5)) return;
  store.SetInt(SV::str_Coins, r.chance(0.2) ? r.between(0, 600) : r.between(0, 20000));
  // The top of the wide range is kLevels + 1 = 561, one past the last level, so a save with
  // everything finished is possible too.
  const int unlocked = r.chance(0.3) ? r.between(1, 12) : r.between(1, kLevels + 1);
  store.SetInt(SV::str_Level, unlocked);
  store.SetInt(SV::str_levelNo, r.between(1, unlocked));
  std::vector<int> owned = {0};
  // Car 0 counts as owned without a key, so the loop starts at 1. A stored 0 marks a car as owned;
  // the other branch stores 1 to 3, which leaves it locked, and the rest get no key.
  for (int car = 1; car < kCars; ++car) {
    if (r.chance(0.4)) {
      store.SetInt(SV::str_CarLocked + std::to_string(car), 0);
      owned.push_back(car);
    } else if (r.chance(0.3)) {
      store.SetInt(SV::str_CarLocked + std::to_string(car), r.between(1, 3));
    }
  }
  // Drawn from the owned cars so that the checker's ownership rule holds from the first frame.
  // With owned = {0, 2, 4} the counts stored next are 3 and 2.
  store.SetInt(SV::str_CarIndex, owned[r.below(static_cast<int>(owned.size()))]);
  store.SetInt(SV::ownedCarCount, static_cast<int>(owned.size()));
  store.SetInt(SV::notOwnedCarCount, kCars - static_cast<int>(owned.size()));
  store.SetInt(SV::str_ControlType, r.between(0, 2));
  store.SetInt(SV::str_Sound, r.between(0, 1));
  // Writes text such as "14:6:2025,9:5:30,2", without zero padding. The first number stops at 28
  // so that it is a valid day in whichever month follows.
  if (r.chance(0.5)) {
    store.SetString("dailyrewards",
                    std::to_string(r.between(1, 28)) + ":" + std::to_string(r.between(1, 12)) + ":" +
                        std::to_string(r.between(2023, 2027)) + "," + std::to_string(r.between(0, 23)) + ":" +
                        std::to_string(r.between(0, 59)) + ":" + std::to_string(r.between(0, 59)) + "," +
                        std::to_string(r.between(0, 5)));
  }
}

// The level scene's controller. Other scenes have none, and asking for it there would search the whole scene
// every frame.
Game_Design* levelController(const engine::Engine& engine) {
  return engine.activeScene().name == "Level" ? Game_Design::Instance() : nullptr;
}

// ---------------------------------------------------------------- the player

bool takesFingers(GameObject* g) {
  // The first matching component settles the answer: a button that isn't interactable gives false
  // even if an enabled handler comes after it.
  for (const auto& c : g->components()) {
    if (auto* b = dynamic_cast<engine::Button*>(c.get())) return b->IsInteractable();
    if (dynamic_cast<engine::IPointerDownHandler*>(c.get()) ||
        dynamic_cast<engine::IPointerClickHandler*>(c.get()) || dynamic_cast<engine::IDragHandler*>(c.get()))
      return c->enabled();
  }
  return false;
}

Vector2 centreOf(GameObject* g) {
  engine::RectFrame f = engine::RectTransform::frameOf(g);
  return f.toScreen(f.local.center());
}

// A finger that is down. The frame count must be at least 1, since the position is found by
// dividing by it; Player::press ensures that.
struct Press {
  int finger = 0;
  Vector2 from, by;
  int frames = 1;  // down for this many frames, moving evenly by `by`
  int done = 0;
};

// Turns random draws into input over time. The key, background and autopilot counters hold the
// frames left, and 0 means not running, which is also the test that stops a second one from
// starting over the first. The runtime must outlive the player, which keeps references to it and
// its engine.
class Player {
 public:
  Player(engine::Runtime& runtime, uint64_t seed) : runtime_(runtime), engine_(runtime.engine()), r_(seed) {}

  // Queues this frame's input.
  void beforeFrame() {
    engine::InputState& in = engine::Input::state();
    for (auto it = presses_.begin(); it != presses_.end();) {
      Press& p = *it;
      ++p.done;
      // A press from x = 100 by 60 over 3 frames moves to 120, then 140, and lifts at 160. The
      // finger went down in an earlier call, so the first step already counts as one third.
      const Vector2 at = p.from + p.by * (static_cast<float>(std::min(p.done, p.frames)) / p.frames);
      if (p.done >= p.frames) {
        in.fingerUp(p.finger, at);
        it = presses_.erase(it);
      } else {
        if (p.by.x != 0 || p.by.y != 0) in.fingerMove(p.finger, at);
        ++it;
      }
    }
    // The count is tested before it is lowered, so an idle 0 stays 0 and the release happens once,
    // on the step from 1 to 0.
    if (keyFrames_ > 0 && --keyFrames_ == 0) in.keyUp(key_);
    if (backgroundFrames_ > 0 && --backgroundFrames_ == 0) appState(true);
    if (autopilotFrames_ > 0 && --autopilotFrames_ == 0) Autopilot::of(engine_).setOn(false);
    // Runs before the idle check, so adverts and the consent form still get answers while the
    // player rests. Held fingers and the counters above carry on through a rest for the same
    // reason.
    answerSdks();
    if (idle_ > 0) {
      --idle_;
      return;
    }
    act();
    // About one rest in seven is long, 30 to 300 frames, which leaves the game alone for a while;
    // a rest of 0 means acting again on the next frame.
    idle_ = r_.chance(0.15) ? r_.between(30, 300) : r_.between(0, 20);
  }

 private:
  // Objects that take a finger (buttons only, when asked); whether a finger reaches one is asked of the
  // few drawn, not of all of them.
  std::vector<GameObject*> candidates(bool buttonsOnly) {
    std::vector<GameObject*> out;
    engine_.forEachObject([&](GameObject* g) {
      if (g->destroyPending() || !g->activeInHierarchy()) return;
      if (buttonsOnly && !g->GetComponent<engine::Button>()) return;
      if (takesFingers(g) && engine::RectTransform::frameOf(g).onCanvas) out.push_back(g);
    });
    return out;
  }

  bool driving() const {
    const Game_Design* level = levelController(engine_);
    return level && scene_refs::isShown(level->GamePlaypanel);
  }

  Vector2 anywhere() {
    targetName_ = "anywhere";
    const auto& s = engine_.context().screen;
    return {static_cast<float>(r_.uniform(0, s.width)), static_cast<float>(r_.uniform(0, s.height))};
  }

  // A target: a reachable object (a button when `buttonsOnly`), else any point.
  Vector2 target(bool buttonsOnly) {
    std::vector<GameObject*> found = candidates(buttonsOnly);
    const bool driving = this->driving();
    for (int tries = 0; tries < 16 && !found.empty(); ++tries) {
      const int i = r_.below(static_cast<int>(found.size()));
      GameObject* g = found[i];
      // Overwriting the drawn entry with the last one and shrinking the list removes it without
      // shifting the others, so no object is tried twice. Order doesn't matter, as the next index
      // is random too.
      found[i] = found.back();
      found.pop_back();
      // Quitting ends the session, and a pause while driving keeps levels from ever ending: those get a
      // tap only now and then.
      if (g->name() == "yes" && g->path().find("Quit_Panel/") != std::string::npos && !r_.chance(0.02))
        continue;
      if (driving && (g->name() == "pause" || g->name() == "setting") && !r_.chance(0.2)) continue;
      // Tests the same point the finger will land on, so an object whose centre can't be reached
      // is passed over for another draw.
      if (!engine::UI::reachedAtItsCentre(g)) continue;
      targetName_ = g->path();
      return centreOf(g);
    }
    targetName_ = "nothing";
    return anywhere();
  }

  int freeFinger() {
    // Takes the lowest free number from 40 up: with 40 and 42 down it gives 41. An id becomes free
    // again when its press is erased on lifting.
    for (int id = 40;; ++id)
      if (std::none_of(presses_.begin(), presses_.end(), [id](const Press& p) { return p.finger == id; }))
        return id;
  }

  void press(Vector2 at, Vector2 by, int frames) {
    Press p{freeFinger(), at, by, std::max(1, frames), 0};
    trace("finger " + std::to_string(p.finger) + " on " + targetName_ + " for " + std::to_string(p.frames) +
          " frames" + (by.x != 0 || by.y != 0 ? " moving" : ""));
    // The finger goes down at once, while moves and the lift come from later beforeFrame calls.
    // The name traced above is the one left by the latest target() or anywhere(), so the point
    // must be chosen before this runs.
    engine::Input::state().fingerDown(p.finger, at);
    presses_.push_back(p);
  }

  Vector2 randomDelta(float reach) {
    return {static_cast<float>(r_.uniform(-reach, reach)), static_cast<float>(r_.uniform(-reach, reach))};
  }

  void appState(bool foreground) {
    // Tells the advert service alone, if there is one; frames keep running while the app counts as
    // in the background.
    if (auto* admob = engine_.service<engine::sdk::AdmobSdk>()) admob->notifyAppState(foreground);
  }

  // The advert on screen and the consent form get the player's answers now and then; left alone, an
  // advert closes itself at its end.
  void answerSdks() {
    // The random draw comes last in the condition, so nothing is drawn while no advert shows. At
    // one chance in a hundred per frame, an advert stays up for some 100 frames on average before
    // it is answered.
    if (auto* screen = engine::sdk::AdScreen::of(engine_); screen && screen->showing() && r_.chance(0.01)) {
      switch (r_.below(3)) {
        case 0:
          screen->close();
          break;
        case 1:
          screen->skip();
          break;
        default:
          screen->click();
          break;
      }
    }
    if (auto* consent = engine_.service<engine::sdk::ConsentSdk>();
        consent && consent->formShowing() && r_.chance(0.02)) {
      if (r_.chance(0.5))
        consent->accept();
      else
        consent->deny();
    }
  }

  void jumpClock() {
    engine::ManualClock* clock = runtime_.manualClock();
    // Without a manual clock there is nothing to move, and the roll is spent.
    if (!clock) return;
    // Milliseconds in 64 bits, because 33 days come to 2,851,200,000, more than a 32-bit int can
    // hold.
    constexpr int64_t kHour = 3600'000, kDay = 24 * kHour;
    int64_t by = 0;
    switch (r_.below(6)) {
      case 0:
        by = r_.between(1, 59) * 60'000;
        break;
      case 1:
        by = r_.between(1, 23) * kHour;
        break;
      case 2:
        by = kDay;
        break;
      case 3:
        by = r_.between(2, 6) * kDay + r_.between(0, 23) * kHour;
        break;
      case 4:
        by = r_.between(27, 33) * kDay;  // across a month
        break;
      default:
        by = r_.chance(0.5) ? -kDay : 365 * kDay;  // a clock set back, or a year on
        break;
    }
    clock->setUtcMillis(clock->utcMillis() + by);
    trace("clock to " + clock->localNow().toString("yyyy-MM-ddTHH:mm:ss"));
  }

  void act() {
    engine::InputState& in = engine::Input::state();
    // One roll from 0 to 99 runs down rising limits, so a branch's share is the gap to the limit
    // before it: holds take 30 to 43, or 14 in 100. Inserting a branch means shifting the limits
    // after it. Rolls from 91 up do nothing, as does a branch whose own condition fails.
    const int roll = r_.below(100);
    if (roll < 30) {  // a tap on a button
      press(target(true), {}, r_.between(1, 3));
    } else if (roll < 44) {  // a hold: pedals, hold buttons, anything that takes a finger
      press(target(false), {}, r_.between(6, 240));
    } else if (roll < 54) {  // a drag: the wheel, the camera, the level pager
      press(r_.chance(0.7) ? target(false) : anywhere(), randomDelta(500), r_.between(2, 120));
    } else if (roll < 60) {  // several fingers at once
      // The presses begin in the same frame but last for different times. Each is stored before
      // the next is made, so they get different finger ids.
      for (int i = r_.between(2, 4); i > 0; --i)
        press(r_.chance(0.6) ? target(false) : anywhere(), r_.chance(0.5) ? randomDelta(200) : Vector2{},
              r_.between(1, 180));
    } else if (roll < 64) {  // a finger anywhere
      press(anywhere(), {}, r_.between(1, 10));
    } else if (roll < 71) {  // the back key (which pauses a level: less often while driving)
      if (!driving() || r_.chance(0.25)) {
        trace("back key");
        in.pressKey("escape");
      }
    } else if (roll < 76) {  // the keyboard's driving keys
      // One key at a time: key_ has to keep its value until beforeFrame releases it, or the first
      // key would stay down.
      if (keyFrames_ == 0) {
        key_ = pick(r_, {"up", "down", "left", "right", "r", "space"});
        in.keyDown(key_);
        keyFrames_ = r_.between(1, 180);
      }
    } else if (roll < 80) {  // tilt
      in.acceleration = {static_cast<float>(r_.uniform(-1, 1)), static_cast<float>(r_.uniform(-1, 1)),
                         static_cast<float>(r_.uniform(-1, 0))};
    } else if (roll < 85) {  // a stretch of autopilot
      // Switched on only while driving, but the countdown that ends it runs on regardless, even if
      // the level is over by then.
      if (autopilotFrames_ == 0 && driving()) {
        Autopilot::of(engine_).setOn(true);
        trace("autopilot on");
        autopilotFrames_ = r_.between(600, 5400);
      }
    } else if (roll < 89) {
      jumpClock();
    } else if (roll < 91) {  // the app goes to the background for a moment
      if (backgroundFrames_ == 0) {
        appState(false);
        backgroundFrames_ = r_.between(1, 120);
      }
    }
    // else: nothing this time
  }

  // BARRICADE_SOAK_TRACE=1 prints every move on standard error, to follow a finding.
  void trace(const std::string& what) {
    if (trace_)
      std::cerr << "soak: frame " << engine_.frameCount() << " " << engine_.activeScene().name << ": " << what
                << std::endl;
  }

  engine::Runtime& runtime_;
  engine::Engine& engine_;
  Random r_;
  // Read once, when the player is made. Being set is enough: even an empty value or 0 turns the
  // trace on.
  bool trace_ = std::getenv("BARRICADE_SOAK_TRACE") != nullptr;
  std::string targetName_;
  std::vector<Press> presses_;
  std::string key_;
  int keyFrames_ = 0;
  int idle_ = 0;
  int autopilotFrames_ = 0;
  int backgroundFrames_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the rules

void Checker::report(engine::Engine& engine, const std::string& rule, const std::string& what) {
  ++findings_;
  // A rule seen for the first time starts as false in the map, so exchange lets it through once
  // and marks it. The count above still rises: coins below zero for 50 frames make 50 findings and
  // one line.
  if (std::exchange(reported_[rule], true)) return;
  out_ << "soak: seed=" << seed_ << " frame=" << engine.frameCount() << " scene=" << engine.activeScene().name
       << " " << what << std::endl;
}

void Checker::exception(engine::Engine& engine, const std::string& message) {
  // Exceptions share one rule name, so the first is printed and later ones, whatever their text,
  // are just counted.
  report(engine, "exception", "exception: " + message);
}

void Checker::afterFrame(engine::Engine& engine, double frameDt) {
  using scene_refs::isShown;
  engine::SettingsStore* store = engine.settings();
  if (!store) return;

  if (const int coins = store->GetInt(SV::str_Coins, 0); coins < 0)
    report(engine, "coins", "coins negative: " + std::to_string(coins));

  const int level = store->GetInt(SV::str_Level, 1);
  if (level < highestLevel_)
    report(engine, "level",
           "unlocked level went down from " + std::to_string(highestLevel_) + " to " + std::to_string(level));
  // Keeps the peak, not the last value: a fall from 12 to 9 stays a finding on each frame until 12
  // is reached again. The peak starts at 0, so the first frame merely sets it.
  highestLevel_ = std::max(highestLevel_, level);

  const int car = store->GetInt(SV::str_CarIndex, 0);
  const std::string lock = SV::str_CarLocked + std::to_string(car);
  // Car 0 needs no key. For the others a missing key counts as locked, in line with how
  // prepareSave writes ownership.
  if (car != 0 && !(store->HasKey(lock) && store->GetInt(lock, 1) == 0))
    report(engine, "car", "stored car " + std::to_string(car) + " is not owned");

  Game_Design* level_ = levelController(engine);
  if (engine.timeScale == 0 && !(level_ && isShown(level_->Pausepanel)) && !engine.find("pausePanel"))
    report(engine, "timescale", "time scale 0 with no pause panel shown");

  auto* screen = engine::sdk::AdScreen::of(engine);
  const bool advertUp = screen && screen->showing();
  const bool cover = level_ ? isShown(level_->preAdPanel)
                            : engine.activeScene().name == "SimpleLevel" && engine.find("preAdPanel");
  // Measures one unbroken stretch: a frame without the cover, or with an advert showing, puts it
  // back to 0. Two covers of 2 s with a gap between them stay within the limit.
  coverUp_ = cover && !advertUp ? coverUp_ + frameDt : 0;
  if (coverUp_ > kCoverLimit) report(engine, "cover", "pre-advert cover up for more than 3 s");

  // A level end is watched from its first frame until its panel shows or its scene goes.
  const bool ended = level_ && (SV::isFailed || SV::gameWin);
  // A new end is either the flags coming on or the flags still being on under another controller,
  // as when a level is reloaded. Without the second test, the new controller's end would go
  // unwatched.
  if (ended && !(levelEnded_ && lastLevel_.get() == level_)) {
    endedIn_ = level_;
    sinceLevelEnd_ = 0;
  }
  levelEnded_ = ended;
  lastLevel_ = level_;
  // Gives null once the watched controller is gone, which ends the watch without a finding.
  if (Game_Design* watched = endedIn_.get()) {
    if (isShown(watched->Failedpanel) || isShown(watched->Winpanel)) {
      endedIn_.reset();
    } else if (!advertUp) {
      // Time under an advert isn't counted: 6 s of waiting, a 30 s advert and 3 s more make 9 s,
      // still within the limit.
      sinceLevelEnd_ += frameDt;
      if (sinceLevelEnd_ > kLevelEndLimit) {
        report(engine, "level-end",
               std::string("level ") + (SV::gameWin ? "won" : "failed") +
                   " but no panel and no scene load in " + std::to_string(static_cast<int>(kLevelEndLimit)) +
                   " s");
        // Dropping the watch makes one level end give at most one finding.
        endedIn_.reset();
      }
    }
  }
}

// ---------------------------------------------------------------- a session

int play(engine::Runtime& runtime, uint64_t seed, double seconds, std::ostream& out) {
  engine::Engine& engine = runtime.engine();
  Random saveDraws(seed ^ 0x5A7Eull);
  // Must come before start(), so that the game finds these values when it first reads its save.
  prepareSave(saveDraws, runtime.settings());
  if (!runtime.start()) {
    out << "soak: seed=" << seed << " frame=0 scene=none the game could not start: " << engine.lastLoadError()
        << std::endl;
    return 1;
  }
  Player player(runtime, seed);
  Checker checker(seed, out);
  // Exceptions the engine caught and logged count as findings; error lines are noted once each.
  std::mutex logged;
  std::vector<std::pair<engine::LogType, std::string>> lines;
  // Subscribed after start(), so errors logged during start-up aren't counted. The handler may run
  // on another thread, so it just stores the line under the mutex and leaves reporting to the
  // loop.
  const int subscription =
      engine::Log::subscribe([&](const std::string& message, const std::string&, engine::LogType type) {
        if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
        std::lock_guard lock(logged);
        lines.emplace_back(type, message);
      });
  // Unsubscribes on leaving the function, even through an exception. It is declared after the
  // mutex and the list, so it is destroyed before them and the handler can't be called with dead
  // references.
  struct Unsubscribe {
    int id;
    ~Unsubscribe() { engine::Log::unsubscribe(id); }
  } unsubscribe{subscription};
  std::set<std::string> noted;
  const double dt = runtime.options().frameDt;
  // Rounded, because a quotient that should be whole can come out just below it and lose a frame
  // if cut off. The frame time must be above zero.
  const long long frames = std::llround(seconds / dt);
  long long played = 0;
  std::string scenes;  // the scenes played, in order of their first visit
  for (; played < frames && !engine.quitRequested(); ++played) {
    player.beforeFrame();
    runtime.frame();
    checker.afterFrame(engine, dt);
    const std::string& name = engine.activeScene().name;
    // The commas on both sides make it match whole names: without them "Level" would be found
    // inside "SimpleLevel" and left out.
    if (("," + scenes + ",").find("," + name + ",") == std::string::npos)
      scenes += (scenes.empty() ? "" : ",") + name;
    std::vector<std::pair<engine::LogType, std::string>> batch;
    {
      std::lock_guard lock(logged);
      // Swapping with an empty list takes all the lines at once and keeps the lock short, so
      // threads that log don't wait for the output below.
      batch.swap(lines);
    }
    // Exceptions, and errors whose text contains " threw", count as findings. Other errors are
    // printed as notes, up to 20 different texts, and don't affect the exit status.
    for (const auto& [type, message] : batch) {
      if (type == engine::LogType::Exception || message.find(" threw") != std::string::npos)
        checker.exception(engine, message);
      else if (noted.size() < 20 && noted.insert(message).second)
        out << "soak: seed=" << seed << " note: logged error: " << message << std::endl;
    }
  }
  out << "soak: seed=" << seed << " played " << played << " frames, " << checker.findings() << " findings ("
      << scenes << ")" << std::endl;
  return checker.findings() > 0 ? 1 : 0;
}

}  // namespace soak
