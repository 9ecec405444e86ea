/*
 * Runs small scenes through the physics world and checks what game code sees of them: resting and
 * sleeping bodies, contact callbacks, ray and overlap queries, moved and interpolated transforms,
 * and fields loaded from content. A test builds objects with the world helper, advances them by
 * fixed steps of 0.02 s or by drawn frames, then compares positions with values worked out by
 * hand. Contact tests hang a ContactLog on the objects and compare its lines in order, so a
 * repeated or missing callback fails as surely as a wrong one. The last test fires fast bodies at
 * a thin wall.
 */
#include <gtest/gtest.h>

#include "platform/content/reflect.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "support/physics_test_world.h"
#include "support/scratch_dir.h"

using namespace engine;
using testing_support::PhysicsTestWorld;

namespace {

// Writes every contact callback it gets as "Kind:OtherObject".
class ContactLog : public Component {
 public:
  std::vector<std::string> lines;
  // Copied on Enter and left alone on Exit, so after a separation it still holds the contacts of
  // the last touch.
  Collision last;
  void OnCollisionEnter(const Collision& c) override {
    lines.push_back("Enter:" + c.gameObject->name());
    last = c;
  }
  void OnCollisionExit(const Collision& c) override { lines.push_back("Exit:" + c.gameObject->name()); }
  void OnTriggerEnter(Collider& other) override {
    lines.push_back("TriggerEnter:" + other.gameObject()->name());
  }
  void OnTriggerExit(Collider& other) override {
    lines.push_back("TriggerExit:" + other.gameObject()->name());
  }
};

// Throws from every contact callback.
class ContactThrower : public Component {
 public:
  void OnTriggerEnter(Collider&) override { throw std::runtime_error("enter"); }
  void OnTriggerExit(Collider&) override { throw std::runtime_error("exit"); }
};

using Lines = std::vector<std::string>;

// The test framework builds a new fixture for each test, so no bodies or contacts carry over from
// one to the next.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsTestWorld world;
};

TEST_F(PhysicsWorldTest, ABoxFallsOntoTheGroundRestsAndSleeps) {
  // Centred at y -0.5 and 1 high, the ground has its top at 0, so a crate 1 high comes to rest
  // with its centre at 0.5.
  world.box(world.object("Ground", {0, -0.5f, 0}), {20, 1, 20});
  GameObject* crate = world.object("Crate", {0, 3, 0});
  world.box(crate, {1, 1, 1});
  auto* rb = crate->AddComponent<Rigidbody>();
  world.steps(100);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.01f);
  EXPECT_LT(rb->velocity().magnitude(), 0.01f);
  world.steps(200);
  EXPECT_TRUE(rb->IsSleeping());
  // Once asleep the velocity is exactly 0, where a body that is merely resting may keep a small
  // remainder.
  EXPECT_EQ(rb->velocity().magnitude(), 0.0f);
}

TEST_F(PhysicsWorldTest, CollisionsReachTheColliderAndItsBodyOnceWhileResting) {
  GameObject* floor = world.object("Floor", {0, -0.5f, 0});
  world.box(floor, {20, 1, 20});
  auto* floorLog = floor->AddComponent<ContactLog>();
  GameObject* crate = world.object("Crate", {0, 1, 0});
  // The body sits on the crate but the collider on its child. Both are told of the contact, so a
  // script may live on either object.
  crate->AddComponent<Rigidbody>()->mass = 10;
  auto* crateLog = crate->AddComponent<ContactLog>();
  GameObject* side = world.object("Side", {0, 0, 0}, crate);
  world.box(side, {1, 1, 1});
  auto* sideLog = side->AddComponent<ContactLog>();

  world.steps(200);  // lands, bounces a little, rests
  EXPECT_EQ(crateLog->lines, Lines{"Enter:Floor"});
  EXPECT_EQ(sideLog->lines, Lines{"Enter:Floor"});
  // The floor is told the object that owns the touching collider, the child, while the rigidbody
  // it receives is the parent's.
  EXPECT_EQ(floorLog->lines, Lines{"Enter:Side"});
  // The floor has no body, so the crate's side of the contact carries an empty rigidbody.
  EXPECT_FALSE(crateLog->last.rigidbody);
  EXPECT_EQ(floorLog->last.rigidbody.get(), crate->GetComponent<Rigidbody>());
  ASSERT_FALSE(crateLog->last.contacts.empty());
  EXPECT_GT(crateLog->last.contacts.front().normal.y, 0.9f);   // from the floor towards the crate
  EXPECT_LT(floorLog->last.contacts.front().normal.y, -0.9f);  // from the crate towards the floor

  // The kick lifts the crate clear, and 30 steps (0.6 s) end before it lands again, so a second
  // Enter cannot appear in the lists.
  crate->GetComponent<Rigidbody>()->setVelocity({0, 6, 0});
  world.steps(30);
  EXPECT_EQ(crateLog->lines, (Lines{"Enter:Floor", "Exit:Floor"}));
  EXPECT_EQ(floorLog->lines, (Lines{"Enter:Side", "Exit:Side"}));
}

TEST_F(PhysicsWorldTest, TriggersReportEnterAndExitAlsoWhenOneSideGoes) {
  enum class End { Leaves, ProbeDestroyed, ZoneDeactivated, ProbeColliderDisabled };
  struct Case {
    End end;
    Lines zone, probe;
  };
  // An object that is destroyed or deactivated gets no Exit of its own, while the side that
  // remains does. Disabling just the collider leaves both objects active, so both hear the Exit.
  const std::vector<Case> cases = {
      {End::Leaves, {"TriggerEnter:Probe", "TriggerExit:Probe"}, {"TriggerEnter:Zone", "TriggerExit:Zone"}},
      {End::ProbeDestroyed, {"TriggerEnter:Probe", "TriggerExit:Probe"}, {"TriggerEnter:Zone"}},
      {End::ZoneDeactivated, {"TriggerEnter:Probe"}, {"TriggerEnter:Zone", "TriggerExit:Zone"}},
      {End::ProbeColliderDisabled,
       {"TriggerEnter:Probe", "TriggerExit:Probe"},
       {"TriggerEnter:Zone", "TriggerExit:Zone"}},
  };
  for (const auto& c : cases) {
    PhysicsTestWorld w;
    GameObject* zone = w.object("Zone", {0, 0, 0});
    w.box(zone, {2, 2, 2})->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* probe = w.object("Probe", {-3, 0, 0});
    auto* sphere = probe->AddComponent<SphereCollider>();
    auto* rb = probe->AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto* probeLog = probe->AddComponent<ContactLog>();
    // At 5 m/s the probe covers 3 m in 30 steps, from x -3 to the middle of the zone; 30 more take
    // it to x 3, well outside.
    rb->setVelocity({5, 0, 0});
    w.steps(30);  // inside after 0.6 s
    ASSERT_EQ(zoneLog->lines, Lines{"TriggerEnter:Probe"});
    switch (c.end) {
      case End::Leaves:
        w.steps(30);
        break;
      case End::ProbeDestroyed:
        Destroy(probe);
        // Destruction is followed by a step before the check. The two cases below take none, so
        // their Exit has to be reported during the call itself.
        w.steps(1);
        break;
      case End::ZoneDeactivated:
        zone->SetActive(false);
        break;
      case End::ProbeColliderDisabled:
        sphere->setEnabled(false);
        break;
    }
    EXPECT_EQ(zoneLog->lines, c.zone) << static_cast<int>(c.end);
    // The probe's log was destroyed along with it, so its pointer must not be read in this case.
    if (c.end != End::ProbeDestroyed) {
      EXPECT_EQ(probeLog->lines, c.probe) << static_cast<int>(c.end);
    }
  }
}

// A contact handler that throws is logged like any other handler; the other receivers still hear of it.
TEST_F(PhysicsWorldTest, AContactHandlerThatThrowsIsLoggedWithItsHandlerAndTheRestRun) {
  GameObject* zone = world.object("Zone", {0, 0, 0});
  world.box(zone, {2, 2, 2})->isTrigger = true;
  // Added before the log on the same object, so the test shows that a throw does not keep the
  // callback from a neighbouring component.
  zone->AddComponent<ContactThrower>();
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* probe = world.object("Probe", {-3, 0, 0});
  probe->AddComponent<SphereCollider>();
  auto* rb = probe->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->setVelocity({5, 0, 0});
  engine::test::LogCapture log;
  // 1.2 s at 5 m/s carries the probe right through the zone, giving one Enter and one Exit and so
  // one logged error for each.
  world.steps(60);
  EXPECT_EQ(zoneLog->lines, (Lines{"TriggerEnter:Probe", "TriggerExit:Probe"}));
  ASSERT_EQ(log.errors().size(), 2u);
  EXPECT_NE(log.errors()[0].find(".OnTriggerEnter on Zone threw: enter"), std::string::npos)
      << log.errors()[0];
  EXPECT_NE(log.errors()[1].find(".OnTriggerExit on Zone threw: exit"), std::string::npos) << log.errors()[1];
}

TEST_F(PhysicsWorldTest, AParentsScaleAppliesToItsCollidersAndQueriesFindThem) {
  GameObject* level = world.object("Level", {0, 0, 0});
  // Child positions and sizes are both multiplied by 0.4: the slab's y of 5 becomes 2 and its
  // height of 2 becomes 0.8, so its top is at 2 + 0.4 = 2.4. No step has run when the first ray is
  // cast, so queries must pick up new objects and scales themselves.
  level->transform().setLocalScale({0.4f, 0.4f, 0.4f});
  GameObject* slab = world.object("Slab", {0, 5, 0}, level);  // world y 2, half height 0.4
  world.box(slab, {10, 2, 10});
  GameObject* ball = world.object("Ball", {10, 0, 0}, level);  // world (4, 0, 0), radius 0.4
  ball->AddComponent<SphereCollider>()->radius = 1;
  GameObject* mist = world.object("Mist", {0, 4, 0});
  world.box(mist, {1, 1, 1})->isTrigger = true;
  mist->layer = 3;

  RaycastHit hit;
  // The last argument leaves triggers out, so the ray passes through the mist above and travels 10
  // - 2.4 = 7.6 to the slab.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, false));
  EXPECT_EQ(hit.gameObject(), slab);
  EXPECT_NEAR(hit.point.y, 2.4f, 1e-3f);
  EXPECT_NEAR(hit.distance, 7.6f, 1e-3f);
  // Triggers count unless the caller says otherwise, and the mist, with its top at 4.5, is met
  // before the slab.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject(), mist);
  // The mask clears bit 3, the layer of the mist, which hides it by layer while triggers still
  // count.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~(1 << 3)));
  EXPECT_EQ(hit.gameObject(), slab);
  // The slab is 10 wide and scaled to 4, so it ends at x 2 and a ray at x 4 falls past it onto the
  // ball.
  ASSERT_TRUE(Physics::Raycast({4, 5, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject(), ball);
  EXPECT_NEAR(hit.point.y, 0.4f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({4, 5, 0}, Vector3::up(), 20));

  // The ball's near side is at 4 - 0.4 = 3.6, which is 0.6 from this centre: a radius of 0.7
  // reaches it and 0.5 does not.
  auto near = Physics::OverlapSphere({3.0f, 0, 0}, 0.7f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject(), ball);
  EXPECT_TRUE(Physics::OverlapSphere({3.0f, 0, 0}, 0.5f).empty());
  // The slab's top is 0.5 below this point and the mist's underside 0.6 above it, so a radius of
  // 0.7 touches both.
  EXPECT_EQ(Physics::OverlapSphere({0, 2.9f, 0}, 0.7f).size(), 2u);
  EXPECT_EQ(Physics::OverlapSphere({0, 2.9f, 0}, 0.7f, ~0, false).size(), 1u);

  // At full scale the slab's centre is back at y 5 and its half height is 1, so the top moves to
  // 6. This shows that a scale changed after the shape was built still reaches it.
  level->transform().setLocalScale({1, 1, 1});
  world.steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, false));
  EXPECT_NEAR(hit.point.y, 6, 1e-3f);
}

TEST_F(PhysicsWorldTest, ATriggerFlagChangedBetweenStepsCountsForTheNextQuery) {
  GameObject* slab = world.object("Slab", {0, 0, 0});
  BoxCollider* box = world.box(slab, {10, 1, 10});
  world.steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, false));
  // The flag is a plain field and no step follows, so the query itself has to notice the change. A
  // flag read only while stepping would leave the old answer here.
  box->isTrigger = true;
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, false));
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, true));
  box->isTrigger = false;
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~0, false));
}

TEST_F(PhysicsWorldTest, CollidersBelowABodyAreItsShapeAndRaysNameTheChildHit) {
  GameObject* cart = world.object("Cart", {0, 5, 0});
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->useGravity = false;
  // Without drag the turn keeps its 90 degrees a second, so 50 steps of 0.02 s make exactly a
  // quarter turn.
  rb->angularDrag = 0;
  GameObject* left = world.object("Left", {-2, 0, 0}, cart);
  world.box(left, {1, 1, 1});
  GameObject* right = world.object("Right", {2, 0, 0}, cart);
  world.box(right, {1, 1, 1});
  rb->setAngularVelocity({0, 90, 0});
  world.steps(50);  // a quarter turn about the middle of the two boxes
  EXPECT_NEAR(right->transform().position().x, 0, 0.01f);
  // A positive turn about y carries +x towards -z, so the box that started at x 2 ends at z -2.
  EXPECT_NEAR(right->transform().position().z, -2, 0.01f);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0, 1e-4f);

  RaycastHit hit;
  // The hit names the child whose collider was struck but the body of its parent. The cart floats
  // at y 5 with boxes 1 high, hence a hit at 5.5.
  ASSERT_TRUE(Physics::Raycast({0, 10, -2}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject(), right);
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, ABodyMovedByGameCodeIsPlacedThereAndKeepsItsVelocity) {
  GameObject* puck = world.object("Puck", {0, 0, 0});
  world.box(puck, {1, 1, 1});
  auto* rb = puck->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->setVelocity({1, 0, 0});
  world.steps(10);
  // The ten steps before this had moved the puck along x. The written position replaces that, and
  // the next step adds 1 m/s x 0.02 s = 0.02 to it.
  puck->transform().setPosition({0, 10, 0});
  world.steps(1);
  EXPECT_NEAR(puck->transform().position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(puck->transform().position().y, 10, 1e-5f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(PhysicsWorldTest, ABodyUnderATurningParentTurnsWithIt) {
  GameObject* table = world.object("Table", {0, 0, 0});
  GameObject* crate = world.object("Crate", {2, 0, 0}, table);
  world.box(crate, {0.5f, 0.5f, 0.5f});
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->interpolation = RigidbodyInterpolation::Interpolate;
  for (int frame = 1; frame <= 60; ++frame) {
    // 1.5 degrees a frame make 90 after 60 frames, which takes the crate from (2, 0, 0) to (0, 0,
    // -2).
    table->transform().setLocalEulerAngles({0, 1.5f * frame, 0});
    world.frames(1, 1.0 / 60.0);
  }
  // The body's own position is checked, not just the drawn transform, and being carried round by
  // the parent must not turn into velocity.
  EXPECT_LT(Vector3::Distance(rb->position(), {0, 0, -2}), 0.02f);
  EXPECT_LT(rb->velocity().magnitude(), 1e-4f);
}

TEST_F(PhysicsWorldTest, InterpolationDrawsOneStepBehindWithoutJudder) {
  auto make = [this](const char* name, RigidbodyInterpolation mode) {
    GameObject* g = world.object(name, {0, 0, 0});
    world.box(g, {0.5f, 0.5f, 0.5f});
    auto* rb = g->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->interpolation = mode;
    rb->setVelocity({1, 0, 0});
    return g;
  };
  GameObject* smooth = make("Smooth", RigidbodyInterpolation::Interpolate);
  GameObject* plain = make("Plain", RigidbodyInterpolation::None);
  // Both objects start at the origin; moving one aside keeps them from colliding and disturbing
  // each other's motion.
  plain->transform().setPosition({0, 0, 5});
  int still = 0;
  float last = 0, lastPlain = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    world.frames(1, 1.0 / 60.0);
    float t = static_cast<float>(world.engine.time());
    float x = smooth->transform().position().x;
    // The drawn place lies between the last two steps, one step of 0.02 s late. At 1 m/s that is x
    // = t - 0.02, held at 0 for the first frame, where t is only about 0.0167.
    EXPECT_NEAR(x, std::max(0.0f, t - 0.02f), 1e-4f) << "frame " << frame;
    EXPECT_GT(x, last - 1e-6f);
    last = x;
    // 30 frames of 1/60 s last 0.5 s and hold 25 steps, so about five frames go by without one;
    // the bound below asks for four to allow for rounding.
    still += plain->transform().position().x == lastPlain;
    lastPlain = plain->transform().position().x;
  }
  EXPECT_GE(still, 4);  // without interpolation every sixth frame has no step and the body stands still
}

TEST_F(PhysicsWorldTest, AKinematicBodyReachesItsTargetAndPushesWhatIsInTheWay) {
  world.box(world.object("Ground", {0, -0.5f, 0}), {40, 1, 40});
  GameObject* crate = world.object("Crate", {0, 0.5f, 0});
  world.box(crate, {1, 1, 1});
  auto* crateBody = crate->AddComponent<Rigidbody>();
  GameObject* pusher = world.object("Pusher", {-3, 0.5f, 0});
  world.box(pusher, {1, 1, 3});
  auto* rb = pusher->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  world.steps(5);
  for (int i = 1; i <= 50; ++i) {
    // The target moves on by 0.06 m each step, starting at x -3 and reaching 0 after 50 steps.
    rb->MovePosition({-3 + i * 0.06f, 0.5f, 0});  // its front ends 0.5 m past the crate's far side
    world.steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 0, 1e-4f);
  // The pusher's front face ends at x 0.5 and the crate is 0.5 from centre to face, so contact
  // leaves its centre near x 1; the bound allows a little overlap.
  EXPECT_GT(crate->transform().position().x, 0.9f);
  EXPECT_FALSE(crateBody->IsSleeping());
}

TEST_F(PhysicsWorldTest, ContentSetsEveryPhysicsField) {
  // Many of these values are unusual on purpose of the comparison below, and the car carries
  // several collider types at once, so one load covers them together.
  world.addScene("S", R"([
    {"name": "Car", "components": [
      {"type": "Rigidbody", "fields": {"mass": 900, "drag": 0.1, "angularDrag": 0.5, "useGravity": false,
        "isKinematic": true, "interpolation": "Interpolate", "constraints": 112,
        "automaticCenterOfMass": false, "centerOfMass": [0, -0.2, 0.1]}},
      {"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [2, 1, 4], "isTrigger": true,
        "friction": 0.3, "bounciness": 0.2}},
      {"type": "SphereCollider", "fields": {"center": [0, 0, 1], "radius": 0.25}},
      {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.5, "direction": 2}},
      {"type": "WheelCollider", "fields": {"mass": 25, "radius": 0.4, "wheelDampingRate": 0.5,
        "suspensionDistance": 0.25, "forceAppPointDistance": 0.1, "center": [0, 0.1, 0], "spring": 30000,
        "damper": 4000, "forwardFriction": 1.2, "sidewaysFriction": 1.1, "rollingResistance": 0.02,
        "motorTorque": 5, "brakeTorque": 6, "steerAngle": 7}}]},
    {"name": "Ground", "components": [{"type": "MeshFilter", "fields": {"mesh": "plane"}},
                                      {"type": "MeshCollider", "fields": {"convex": true}}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("S")) << world.engine.lastLoadError();
  GameObject* car = GameObject::Find("Car");
  auto* rb = car->GetComponent<Rigidbody>();
  EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
  // The number 112 in the content has to equal the enum value used by code, so renumbering the
  // flags would break stored scenes.
  EXPECT_EQ(rb->constraints, FreezeRotation);
  EXPECT_EQ(rb->centerOfMass, Vector3(0, -0.2f, 0.1f));
  EXPECT_TRUE(rb->isKinematic && !rb->useGravity && !rb->automaticCenterOfMass);
  auto* boxCollider = car->GetComponent<BoxCollider>();
  EXPECT_TRUE(boxCollider->isTrigger);
  EXPECT_FLOAT_EQ(boxCollider->bounciness, 0.2f);
  EXPECT_EQ(boxCollider->size, Vector3(2, 1, 4));
  EXPECT_EQ(car->GetComponent<CapsuleCollider>()->direction, 2);
  auto* wheel = car->GetComponent<WheelCollider>();
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction, 1.1f);
  EXPECT_FLOAT_EQ(wheel->steerAngle, 7);
  EXPECT_TRUE(GameObject::Find("Ground")->GetComponent<MeshCollider>()->convex);
  auto dump = ContentLoader::dumpFields(*wheel);
  // The wheel's content above sets 14 fields and the dump must list the same number, so a field
  // added to or dropped from the reflection shows up here.
  EXPECT_EQ(dump.size(), 14u);
  // Loading alone does not prove that the physics world accepts this mix of shapes, so it is
  // stepped as well.
  world.steps(2);
}

}  // namespace

// Fast bodies meet a thin wall wherever the wall falls within a step: they stop at its near face and the wall
// reports the hit. Each start offset moves the wall to another point of the body's 0.8 m step.
TEST(PhysicsContinuous, FastBodiesStopAtAThinWallWhereverItFallsInAStep) {
  // At 40 m/s a body moves 0.8 m in one step, more than twice the wall's thickness, so a check
  // made only at step ends could miss the wall entirely.
  constexpr float kSpeed = 40, kThick = 0.35f, kWallZ = 20;
  enum class Mover { Car, Crate };
  for (Mover mover : {Mover::Car, Mover::Crate})
    for (int i = 0; i < 16; ++i) {
      // Sixteen offsets of 0.05 run from 0 to 0.75 and so cover the whole 0.8 m step.
      const float offset = i * 0.05f;
      SCOPED_TRACE(std::string(mover == Mover::Car ? "car" : "crate") + ", start offset " +
                   std::to_string(offset));
      PhysicsTestWorld w;
      w.road();
      // The car meets a course wall of its own height; a tall one keeps a bouncing crate from hopping it.
      const float height = mover == Mover::Car ? 0.6f : 2.0f;
      // Shifting the centre by half the thickness puts the near face exactly at kWallZ, the plane
      // that the depth is measured from.
      GameObject* wall = w.object("Wall", {0, height / 2, kWallZ + kThick / 2});
      w.box(wall, {20, height, kThick});
      auto* log = wall->AddComponent<ContactLog>();
      Rigidbody* body = nullptr;
      float front = 0;  // from the body's position to its front face, unturned
      if (mover == Mover::Car) {
        testing_support::TestCar car(w, {0, 0.6f, offset});
        // The body is used after the helper goes out of scope, so it has to belong to the world
        // and not to the helper.
        body = car.body;
        front = 2.1f;
      } else {
        GameObject* crate = w.object("Crate", {0, 0.35f, offset});
        body = crate->AddComponent<Rigidbody>();
        body->mass = 50;
        w.box(crate, {0.5f, 0.5f, 0.5f});
        front = 0.25f;
      }
      w.steps(5);  // settles
      body->setVelocity({0, 0, kSpeed});
      // Starts far below any real depth, so the first step sets it even though the body is still
      // well short of the wall.
      float deepest = -1e9f;
      for (int step = 0; step < 40; ++step) {
        w.steps(1);
        // The largest value over the run is kept, because a body that sinks in and is pushed back
        // out would look fine at the end.
        deepest = std::max(deepest, body->position().z + front - kWallZ);
      }
      // Up to 0.175 m of overlap is accepted, half the wall, so the front face never passes the
      // wall's middle.
      EXPECT_LT(deepest, kThick / 2) << "how far it went into the wall";
      EXPECT_LT(body->position().z, kWallZ) << "it stays in front of the wall";
      EXPECT_FALSE(log->lines.empty()) << "the wall was hit";
    }
}
