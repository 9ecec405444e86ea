#pragma once
// A small world for tests: an engine with its own assets folder in a temporary directory, ticked by hand.
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/settings_store.h"
#include "support/scratch_dir.h"

namespace testing_support {

// The shared temporary folder, by the name the game-level tests use.
using TempDir = engine::test::ScratchDir;

class TestWorld {
 public:
  TestWorld() {
    engine.setAssets(std::make_shared<engine::Assets>(dir.path()));
    engine.setSettings(&store);
    engine.setClock(&clock);
    engine.setService<engine::sdk::AnalyticsSdk>(&analytics);
  }
  // Writes a scene file and appends it to the build list.
  void addScene(const std::string& name, const std::string& objectsJson) {
    dir.write("scenes/" + name + ".json", R"({"name": ")" + name + R"(", "objects": )" + objectsJson + "}");
    scenes.push_back({name, "scenes/" + name + ".json"});
    engine.setBuildList(scenes);
  }
  void addPrefab(const std::string& path, const std::string& rootJson) {
    dir.write("prefabs/" + path + ".json", R"({"root": )" + rootJson + "}");
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  // Runs frames until `seconds` of real time have passed.
  void run(double seconds, double dt = 1.0 / 60.0) {
    int n = static_cast<int>(seconds / dt + 0.5);
    frames(n, dt);
  }

  TempDir dir;
  // Memory-only services; declared before the engine so they outlive it.
  engine::SettingsStore store;
  engine::ManualClock clock;
  engine::sdk::AnalyticsSdk analytics{{}, [this] { return clock.utcMillis(); }};
  engine::Engine engine;
  std::vector<engine::SceneInfo> scenes;
};

}  // namespace testing_support
