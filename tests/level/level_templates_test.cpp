// Every level template loads and is playable as laid out: one spawn point, one finish trigger, a driving
// line whose waits name what they wait for, and the line running from the spawn through the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "level/blink_materials.h"
#include "level/driving_line.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "support/sanitizer.h"
#include "support/test_world.h"

using namespace engine;

namespace {

std::vector<std::string> levelFiles() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(BARRICADE_ASSETS_DIR "/levels"))
    if (e.path().extension() == ".json") names.insert(e.path().stem().string());
  return {names.begin(), names.end()};
}

std::vector<GameObject*> tagged(GameObject* root, const std::string& tag) {
  std::vector<GameObject*> out;
  std::vector<GameObject*> todo{root};
  while (!todo.empty()) {
    GameObject* g = todo.back();
    todo.pop_back();
    if (g->CompareTag(tag)) out.push_back(g);
    for (Transform* c : g->transform().children()) todo.push_back(c->gameObject());
  }
  return out;
}

bool hasTagBelow(GameObject* g, const std::string& tag) {
  return !tagged(g, tag).empty();
}

}  // namespace

TEST(LevelTemplates, TwelveOrMoreLevelsEachWithOneStartOneFinishAndADrivingLine) {
  std::vector<std::string> files = levelFiles();
  ASSERT_GE(files.size(), 12u);
  int lastScore = 0;
  std::vector<int> stretches;  // the scores of levels 13-62, 63-112, ...
  for (int n = 1; n <= static_cast<int>(files.size()); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d", n);
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::binary_search(files.begin(), files.end(), std::string(name)))
        << "levels are numbered from 01 without gaps";
    if (!testing_support::checkedLevel(n)) continue;

    testing_support::TestWorld w;
    w.engine.setAssets(std::make_shared<Assets>(BARRICADE_ASSETS_DIR));
    GameObject* level = nullptr;
    ASSERT_NO_THROW(level = Instantiate(w.engine.assets().prefab(std::string("levels/") + name)));
    ASSERT_TRUE(level);
    // As the level scene shows it: levels past 7 are built larger and shrunk to car size.
    float scale = n <= 7 ? 1.0f : n <= 30 ? 0.4f : n <= 80 ? 0.5f : 0.425f;
    level->transform().setLocalScale(Vector3::one() * scale);

    auto spawns = tagged(level, "Spawn_Point");
    auto finishes = tagged(level, "Finish_Point");
    ASSERT_EQ(spawns.size(), 1u);
    ASSERT_EQ(finishes.size(), 1u);
    auto* trigger = finishes[0]->GetComponent<BoxCollider>();
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(trigger->isTrigger);

    std::vector<Waypoint*> line = DrivingLine::waypoints();
    ASSERT_GE(line.size(), 2u);
    std::map<Waypoint::Wait, int> waits;
    for (Waypoint* p : line) {
      SCOPED_TRACE(p->gameObject()->name());
      EXPECT_GT(p->speed, 0);
      ++waits[p->wait];
      if (p->wait == Waypoint::Wait::None) continue;
      ASSERT_TRUE(p->target) << "a wait names what it waits for";
      GameObject* target = p->target.get();
      if (p->wait == Waypoint::Wait::Barrier) {
        EXPECT_TRUE(hasTagBelow(target, "Barrier"));
      }
      if (p->wait == Waypoint::Wait::Lift) {
        EXPECT_TRUE(target->CompareTag("Lifting"));
      }
    }
    // The line starts ahead of the car and ends a little past the finish line.
    const Transform& spawn = spawns[0]->transform();
    Vector3 first = line.front()->transform()->position() - spawn.position();
    EXPECT_GT(Vector3::Dot(Vector3{first.x, 0, first.z}.normalized(), spawn.forward()), 0.95f);
    Vector3 last = line.back()->transform()->position(), finish = finishes[0]->transform().position();
    Vector3 before = line[line.size() - 2]->transform()->position();
    Vector3 way = Vector3{last.x - before.x, 0, last.z - before.z}.normalized();
    float past = Vector3::Dot(last - finish, way);
    EXPECT_GT(past, 2.0f);
    EXPECT_LT(past, 40.0f);
    EXPECT_LT(Vector3::Cross(way, last - finish).magnitude(), 1.0f) << "the finish sits on the line";

    // How much a level asks of the driver: a timed barrier counts two, a bomb one, a lift or a turntable
    // three.
    int bombs = static_cast<int>(level->GetComponentsInChildren<Blink_Materials>(true).size());
    int score = 2 * waits[Waypoint::Wait::Barrier] + bombs +
                3 * (waits[Waypoint::Wait::Lift] + waits[Waypoint::Wait::Turntable]);
    if (n == 1) {
      EXPECT_EQ(score, 2) << "the first level has one barrier and nothing else";
    } else if (n <= 12) {
      EXPECT_GE(score, lastScore)
          << "each of the first twelve levels asks at least as much as the one before";
    }
    lastScore = score;
    // The generated levels rise with breathers between: over fifty levels at a time each stretch asks more
    // than the one before.
    if (n >= 13 && !testing_support::kSanitized) {
      stretches.resize(static_cast<size_t>((n - 13) / 50 + 1));
      stretches.back() += score;
      if ((n - 13) % 50 == 49 && stretches.size() > 1) {
        EXPECT_GT(stretches.back(), stretches[stretches.size() - 2]);
      }
    }
    if (n == 12) {
      EXPECT_GE(waits[Waypoint::Wait::Barrier], 4);
      EXPECT_GE(waits[Waypoint::Wait::Lift], 1);
      EXPECT_GE(waits[Waypoint::Wait::Turntable], 1);
    }
  }
}
