/*
 * Checks what a Ref<GameObject> does once it has no live target. An empty handle and a dead one
 * both read as null, and dereferencing either throws, with a message that tells the two apart. A
 * component that dereferences a dead handle in Update gets its error logged while the frames go
 * on.
 */
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include "platform/core/game_object.h"
#include "platform/services/log.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Reads its target through `->` every frame and counts the frames that got past the read.
class Follower : public Component {
 public:
  Ref<GameObject> target;
  int updates = 0;
  int reads = 0;
  // The two counters sit on either side of the read, so a frame in which -> throws raises updates
  // but not reads.
  void Update() override {
    ++updates;
    if (target->name().empty()) return;
    ++reads;
  }
};

TEST(RefTest, AnEmptyOrDeadHandleReadsEmptyAndThrowsOnlyThroughArrowOrStar) {
  TestWorld world;
  GameObject* ghost = world.engine.createObject("ghost");
  Ref<GameObject> dead(ghost);
  Destroy(ghost);
  world.frames(1);
  struct Case {
    const char* what;
    Ref<GameObject> ref;
    const char* message;
  };
  for (const Case& c :
       {Case{"empty", {}, "read through an empty Ref<engine::GameObject>"},
        Case{"dead", dead, "read through a Ref<engine::GameObject> whose target is destroyed"}}) {
    EXPECT_EQ(c.ref.get(), nullptr) << c.what;
    EXPECT_FALSE(c.ref) << c.what;
    EXPECT_TRUE(c.ref == nullptr) << c.what;
    EXPECT_TRUE(c.ref == Ref<GameObject>()) << c.what;
    try {
      (void)c.ref->name();
      ADD_FAILURE() << c.what << ": -> did not throw";
    } catch (const DeadReference& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.typeName(), "engine::GameObject");
    }
    EXPECT_THROW((void)*c.ref, DeadReference) << c.what;
  }
}

TEST(RefTest, ADeadHandleReadInAHandlerIsLoggedWithTheObjectPathAndTheFramesGoOn) {
  TestWorld world;
  GameObject* ghost = world.engine.createObject("ghost");
  GameObject* driver = world.engine.createObject("driver");
  auto* follower = driver->AddComponent<Follower>();
  follower->target = ghost;
  world.frames(1);
  Destroy(ghost);
  world.frames(1);  // the target goes at the end of this frame
  ASSERT_EQ(follower->reads, 2);
  std::vector<std::string> errors;
  // Listening starts once the target is gone, so errors holds what the next two frames log. The
  // callback writes to a local vector and must be unsubscribed before the test returns.
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  world.frames(2);
  Log::unsubscribe(id);
  // Two frames read a live target and two throw: 4 updates, 2 reads, one error for each throw.
  EXPECT_EQ(follower->updates, 4);
  EXPECT_EQ(follower->reads, 2);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("driver"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Ref<engine::GameObject> whose target is destroyed"), std::string::npos)
      << errors[0];
}

}  // namespace
