// What a frame costs in which the player pays for something in the menu: the purchase itself (with its saves
// to prefs.sqlite in a save folder on disk, synced as the game syncs them) and the frame after it. A car
// bought with coins, a colour bought with coins, an advert counted towards a car and the one that unlocks
// it, and the daily claim that gives a car. The state is put back between purchases, untimed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "menus/car_cuztomization_manager.h"
#include "menus/daily_reward_manager.h"
#include "menus/main_menu.h"
#include "platform/automation/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/services/settings_store.h"
#include "state/static_variables.h"

using namespace engine;
using SV = Static_Variables;

namespace {

// The menu, headless, with its save folder in the temporary folder (a real disk here, not memory).
class MenuRun {
 public:
  explicit MenuRun(const std::string& script) {
    dir_ = std::filesystem::temp_directory_path() / "barricade-purchase-bench";
    std::filesystem::remove_all(dir_);
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = BARRICADE_ASSETS_DIR;
    options.saveDir = dir_;
    options.adsProfile = "none";
    options.logToStderr = false;
    options.startScene = "Menu";
    runtime_ = std::make_unique<Runtime>(options);
    if (!runtime_->start()) throw std::runtime_error("the menu scene did not load");
    std::ostringstream out, err;
    if (Automation::runText(*runtime_, "wait 2\n" + script, out, err) != 0)
      throw std::runtime_error(err.str());
  }
  ~MenuRun() {
    runtime_.reset();
    std::filesystem::remove_all(dir_);
  }
  Runtime& runtime() { return *runtime_; }
  SettingsStore& store() { return runtime_->settings(); }
  Main_Menu& menu() {
    Main_Menu* m = Main_Menu::Instance();
    if (!m) throw std::runtime_error("no menu");
    return *m;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Runtime> runtime_;
};

// Times `pay` and the frame after it; `reset` (untimed) puts the state back and saves it first.
void timePurchases(benchmark::State& state, MenuRun& run, const std::function<void()>& reset,
                   const std::function<void()>& pay) {
  for (auto _ : state) {
    state.PauseTiming();
    reset();
    run.store().Save();
    run.runtime().frame();
    state.ResumeTiming();
    pay();
    run.runtime().frame();
  }
}

void BM_CarBoughtWithCoins(benchmark::State& state) {
  MenuRun run("tap nextCar\n");
  timePurchases(
      state, run,
      [&] {
        run.store().SetInt(SV::str_Coins, 100000);
        run.store().SetInt(SV::str_CarLocked + "1", 1);
        run.menu().CurrentCarIndex();
      },
      [&] { run.menu().BuyCarWithCoins(); });
}
BENCHMARK(BM_CarBoughtWithCoins)->Unit(benchmark::kMicrosecond);

void BM_ColourBoughtWithCoins(benchmark::State& state) {
  MenuRun run("tap upgrade\n");
  CarCuztomizationManager* paint = CarCuztomizationManager::Instance();
  if (!paint) throw std::runtime_error("no paint shop");
  timePurchases(
      state, run,
      [&] {
        run.store().SetInt(SV::str_Coins, 100000);
        run.store().SetInt("car_0Color3", 0);
        paint->SelectColor(3);
      },
      [&] { paint->OnBuyClick(); });
}
BENCHMARK(BM_ColourBoughtWithCoins)->Unit(benchmark::kMicrosecond);

// Car 2 takes three adverts: range 0 times the first (counted), range 1 the third (unlocks).
void BM_CarAdvertWatched(benchmark::State& state) {
  MenuRun run("tap nextCar\ntap nextCar\n");
  const int before = state.range(0) == 0 ? 0 : 2;
  timePurchases(
      state, run,
      [&] {
        if (before == 0)
          run.store().DeleteKey(SV::str_CarLocked + "2");
        else
          run.store().SetInt(SV::str_CarLocked + "2", before);
        run.menu().CurrentCarIndex();
      },
      [&] { run.menu().OnRewardedVideoClosed(enumRewardType::CarBuy); });
}
BENCHMARK(BM_CarAdvertWatched)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DailyCarGift(benchmark::State& state) {
  MenuRun run("");
  DailyRewardManager* daily = DailyRewardManager::Instance();
  if (!daily) throw std::runtime_error("no daily calendar");
  timePurchases(
      state, run,
      [&] {
        run.store().SetInt(SV::str_CarLocked + "1", 1);
        daily->g_LastRewardDateTime.m_ConsectiveDays = 4;
        daily->m_CanGetDailyReaward = true;
      },
      [&] { daily->OnBtnGetYourDailyRewardClick(false); });
}
BENCHMARK(BM_DailyCarGift)->Unit(benchmark::kMicrosecond);

// A menu frame with nothing bought, for scale.
void BM_MenuFrame(benchmark::State& state) {
  MenuRun run("");
  for (auto _ : state) run.runtime().frame();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
