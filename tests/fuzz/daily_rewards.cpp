// The stored daily-reward calendar ("dailyrewards") whose text is the input: parsing it gives a calendar
// that formats back to the same calendar, or nothing; a menu visit with it stored ends with a calendar of
// the stored form, on two device times (within a month and on the first of the next).
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "menus/daily_reward_manager.h"
#include "support/test_world.h"

namespace {

testing_support::TestWorld& world() {
  static testing_support::TestWorld* w = [] {
    auto* w = new testing_support::TestWorld;
    w->addScene("Calendar", R"([{"name": "Calendar", "components": [{"type": "DailyRewardManager"}]}])");
    w->addScene("Empty", R"([])");
    return w;
  }();
  return *w;
}

void visit(const std::string& stored, engine::DateTime now) {
  testing_support::TestWorld& w = world();
  w.store.SetString("dailyrewards", stored);
  w.clock.setLocal(now);
  FUZZ_CHECK(w.engine.loadSceneNow("Calendar"));
  // The check first runs a second after the start.
  w.frames(4, 0.5);
  FUZZ_CHECK(DailyRewardManager::Parse(w.store.GetString("dailyrewards")).has_value());
  FUZZ_CHECK(w.engine.loadSceneNow("Empty"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  world();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  if (const auto parsed = DailyRewardManager::Parse(text)) {
    const std::string formatted = DailyRewardManager::Format(*parsed);
    FUZZ_CHECK(DailyRewardManager::Parse(formatted) == parsed);
  }
  visit(text, engine::DateTime{2024, 3, 6, 18, 0, 0});
  visit(text, engine::DateTime{2024, 4, 1, 0, 0, 30});
  return 0;
}
