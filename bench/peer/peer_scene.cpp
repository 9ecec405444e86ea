/*
 * Builds a small driving world and steers a car through it by fixed rules, so that equal seeds lay
 * out equal boxes. The Scene constructor makes the ground and boxes first, then the car with its
 * driver, then the extras of the variant, and the HUD label last, because the label is handed to
 * the driver. The driver idles until startMeasuring; from then on each physics step reads the
 * body's motion, picks a steering angle and sends one command to the wheels. Those commands can be
 * recorded in the Scene and put back on the wheels with apply. outcome joins the driver's tallies
 * with the counters of the blinkers and movers.
 */
#include "peer/peer_scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/content/content.h"
#include "platform/content/reflect.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui.h"
#include "vehicle/wheel.h"
#include "vehicle/wheel_group.h"

using namespace engine;

namespace peer {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.0f / kPi;
constexpr float kAreaHalf = 100.0f;  // boxes scattered in 200 x 200 m
constexpr int kBoxCount = 250;
constexpr float kEngineForce = 600.0f;  // newtons per wheel, all four drive
constexpr float kWheelRadius = 0.35f;
constexpr int kCarLayer = 8;  // the look-ahead rays leave the car out

GameObject* child(Engine& engine, GameObject* parent, const char* name) {
  GameObject* g = engine.createObject(name);
  g->transform().SetParent(&parent->transform(), false);
  return g;
}

void addMesh(GameObject* g, const char* mesh) {
  g->AddComponent<MeshFilter>()->mesh = mesh;
  g->AddComponent<MeshRenderer>();
}

}  // namespace

// A "blinking bomb": flips a flag every `period` seconds of game time.
class PeerBlinker : public Component {
 public:
  float period = 0.5f;
  float timer = 0;
  bool on = false;
  int toggles = 0;

  // Subtracting the period instead of zeroing the timer carries the overshoot on: with a period of
  // 0.25, a timer at 0.26 restarts from 0.01. At most one flip happens per frame.
  void Update() override {
    timer += Time::deltaTime();
    if (timer >= period) {
      timer -= period;
      on = !on;
      ++toggles;
    }
  }
};
BARRICADE_COMPONENT(PeerBlinker) {
  t.field("period", &PeerBlinker::period);
}

// A "timed barrier" brain: a small vector computation every physics step; it moves nothing.
class PeerMover : public Component {
 public:
  Vector3 dir{1, 0, 0};
  float acc = 0;
  int steps = 0;

  // Turns dir about the vertical at 0.5 radians per second; AngleAxis takes degrees, hence the
  // factor. A 0.02 s step turns it by 0.01 radians, about 0.57 degrees.
  void FixedUpdate() override {
    const float dt = Time::deltaTime();
    dir = Quaternion::AngleAxis(dt * 0.5f * kDegrees, Vector3::up()) * dir;
    const Vector3 side = Vector3::Cross(dir, Vector3::up()).normalized();
    acc += Vector3::Dot(side, {0.3f, 0.1f, 0.9f}) * dt;
    ++steps;
  }
};
BARRICADE_COMPONENT(PeerMover) {
  t.field("dir", &PeerMover::dir);
}

// The deterministic driver on the car: weaves along a slow sine, heads back to the middle beyond 80 m,
// steers round boxes seen by three look-ahead rays and backs out when stuck. Every frame it writes the HUD.
class PeerDriver : public Component {
 public:
  Rigidbody* body = nullptr;
  Wheel_Group* wheels = nullptr;
  GameObject* ground = nullptr;
  Text* hud = nullptr;
  // While false, the driver sends no wheel commands and counts no steps, frames or hits.
  bool measuring = false;
  // Null unless recording was asked for. It points into the Scene's own vector, so the Scene must
  // stay alive and in place while the driver runs.
  std::vector<StepCommand>* record = nullptr;

  // Holds only the driver's share; Scene::outcome fills in toggles, mover steps and the final
  // speed and position.
  Outcome out;
  Vector3 prevPos;
  float steering = 0;  // radians at the front wheels, positive towards the car's right
  // slowTime is how long the car has been nearly still without a break; reverseTime is what
  // remains of a back-out manoeuvre, 0 when there is none.
  float slowTime = 0, reverseTime = 0;

  // Later rules override earlier ones: the sine weave, then the pull to the middle, then the
  // boxes, and a running back-out beats them all. Every measured step ends in exactly one
  // command(), so a recording holds one entry per step and can be replayed step for step.
  void FixedUpdate() override {
    if (!measuring) return;
    const float dt = Time::deltaTime();
    ++out.physicsSteps;
    out.simSeconds += dt;
    const Vector3 p = body->position();
    const Quaternion q = body->rotation();
    out.distance += Vector3::Distance(p, prevPos);
    prevPos = p;
    const float speed = body->velocity().magnitude();
    out.topSpeed = std::max(out.topSpeed, speed);
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    out.maxRadius = std::max(out.maxRadius, r);

    const Vector3 right = q * Vector3::right();
    const Vector3 fwd = q * Vector3::forward();
    float steer = 0.3f * std::sin(static_cast<float>(out.simSeconds) * 0.35f);
    // The dot product is positive when the middle lies to the car's right, which matches the sign
    // of steer. The limit of 0.45 is reached once it is 0.3 or more.
    if (r > 80.0f) {
      const Vector3 toCentre = Vector3{-p.x, 0, -p.z}.normalized();
      steer = std::clamp(Vector3::Dot(right, toCentre) * 1.5f, -0.45f, 0.45f);
    }
    // Three rays from the nose stand in for a person steering round boxes.
    const Vector3 nose = p + fwd * 1.8f;
    // Looks further ahead at speed: 3 m at rest, 11 m at 10 m/s.
    const float reach = 3.0f + speed * 0.8f;
    const Vector3 side = right * 0.9f;
    const bool hitRight = ray(nose + side, fwd, reach);
    const bool hitAhead = ray(nose, fwd, reach);
    const bool hitLeft = ray(nose - side, fwd, reach);
    // With one side blocked the car turns to the other. With only the middle or both sides blocked
    // there is no better side, so it keeps the direction it was already steering, at full lock.
    if (hitRight && !hitLeft)
      steer = -0.5f;
    else if (hitLeft && !hitRight)
      steer = 0.5f;
    else if (hitAhead || (hitLeft && hitRight))
      steer = steer >= 0 ? 0.5f : -0.5f;

    if (reverseTime > 0) {
      // Back out at full lock one way, then pull away at full lock the other, so the heading changes.
      reverseTime -= dt;
      // Counting down from 3.5, this gives about 2 s in reverse and then 1.5 s forward.
      if (reverseTime > 1.5f)
        command(-kEngineForce, 0.5f);
      else
        command(kEngineForce, -0.5f);
      // Returning here skips the stuck check, so a manoeuvre can't restart itself while the car is
      // still slow, and skips the steering rate limit, so the lock changes at once.
      return;
    }
    // The first two seconds are left out because the car starts from rest and would look stuck.
    if (speed < 0.5f && out.simSeconds > 2.0) {
      slowTime += dt;
      if (slowTime > 1.0f) {
        slowTime = 0;
        reverseTime = 3.5f;
        ++out.unstucks;
      }
    } else {
      slowTime = 0;
    }
    // At most 1.5 rad/s at the wheel, as a person steers.
    const float maxStep = 1.5f * dt;
    // The limit works from the last commanded angle. At 0.02 s a step it allows 0.03 radians, so
    // going from 0 to 0.5 takes 17 steps.
    command(kEngineForce, steering + std::clamp(steer - steering, -maxStep, maxStep));
  }

  void Update() override {
    if (!measuring) return;
    ++out.frames;
    if (hud) {
      char line[96];
      const int n = std::snprintf(line, sizeof line, "%3.0f km/h  boxes hit %d  frame %d",
                                  body->velocity().magnitude() * 3.6f, out.boxHits, out.frames);
      // snprintf returns the length it wanted to write, or a negative value on error, so the clamp
      // keeps the count between 0 and the 95 characters the buffer can hold.
      hud->text.assign(line, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
    }
  }

  // Counts contacts that begin, not distinct boxes: touching the same box again adds another hit.
  void OnCollisionEnter(const Collision& c) override {
    if (measuring && c.gameObject.get() != ground) ++out.boxHits;
  }

 private:
  bool ray(Vector3 from, Vector3 dir, float length) {
    RaycastHit hit;
    return Physics::Raycast(from, dir, length, hit, ~(1 << kCarLayer), false);
  }

  // Turns force into torque, 600 N at 0.35 m being 210 Nm, and radians into degrees. It also
  // stores the angle that the next step's rate limit starts from.
  void command(float force, float steerRadians) {
    steering = steerRadians;
    const StepCommand c{force * kWheelRadius, steerRadians * kDegrees};
    wheels->_SetTourqe(c.motorTorque);
    wheels->_SteerAngle(c.steerAngle);
    if (record) record->push_back(c);
  }
};
BARRICADE_COMPONENT(PeerDriver) {
  t.field("steering", &PeerDriver::steering);
}

// out is written only when the name matches; on false it keeps its old value.
bool parseVariant(const std::string& name, Variant& out) {
  if (name == "full") return out = Variant::Full, true;
  if (name == "props") return out = Variant::Props, true;
  if (name == "physics") return out = Variant::Physics, true;
  return false;
}

const char* variantName(Variant v) {
  switch (v) {
    case Variant::Full:
      return "full";
    case Variant::Props:
      return "props";
    case Variant::Physics:
      return "physics";
  }
  return "?";
}

// The order matters for the sequence: step from state 0, add the seed, step again. The increment
// is forced odd, which the generator needs for its full period.
Pcg32::Pcg32(uint64_t seed) {
  constexpr uint64_t kIncrement = 1442695040888963407ull;
  inc_ = (kIncrement << 1u) | 1u;
  next();
  state_ += seed;
  next();
}

// The output comes from the state before the step, and the 64-bit arithmetic wraps on purpose. The
// last line rotates right; the mask with 31 avoids an undefined shift by 32 when rot is 0.
uint32_t Pcg32::next() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ull + inc_;
  const auto shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
}

// A first draw with its top bit set gives a result from 0.5 to 1, one leading zero gives 0.25 to
// 0.5, and so on; each range is half as wide and half as likely as the one before. A first draw of
// 0 returns without taking the second.
float Pcg32::randf() {
  const uint32_t exponent = next();
  if (exponent == 0) return 0;
  const float mantissa = static_cast<float>(next() | 0x80000001u);
  return std::ldexp(mantissa, -32 - std::countl_zero(exponent));
}

// Random numbers are drawn only in buildWorld, so one seed gives the same boxes in every variant.
Scene::Scene(Engine& engine, Variant variant, uint32_t seed) : engine_(engine) {
  buildWorld(seed);
  buildCar();
  if (variant == Variant::Full) {
    buildBlinkers(60);
    buildMovers(40);
  } else if (variant == Variant::Props) {
    buildProps();
  }
  if (variant != Variant::Physics) buildHud();
}

void Scene::buildWorld(uint32_t seed) {
  // A 1000 x 2 x 1000 m slab whose top is at y = 0.
  ground_ = engine_.createObject("Ground");
  ground_->transform().setPosition({0, -1, 0});
  ground_->transform().setLocalScale({1000, 2, 1000});
  ground_->AddComponent<BoxCollider>();
  addMesh(ground_, "box");
  ground_->isStatic = true;

  Pcg32 rng(seed);
  // placed advances only for boxes that are kept, so the count is met despite rejections. A
  // rejected spot uses up its x and z draws but no angle; changing the order of draws would move
  // all later boxes.
  for (int placed = 0; placed < kBoxCount;) {
    const float x = rng.range(-kAreaHalf, kAreaHalf);
    const float z = rng.range(-kAreaHalf, kAreaHalf);
    if (std::fabs(x) < 6.0f && std::fabs(z) < 6.0f) continue;  // the spawn point stays clear
    GameObject* b = engine_.createObject("Box");
    b->transform().setPosition({x, 0.5f, z});
    b->transform().setLocalEulerAngles({0, rng.range(0, kPi) * kDegrees, 0});
    b->AddComponent<BoxCollider>();
    addMesh(b, "box");
    b->isStatic = true;
    ++placed;
  }
}

void Scene::buildCar() {
  GameObject* car = engine_.createObject("Car");
  car->layer = kCarLayer;
  car->transform().setPosition({0, 1, 0});
  car_ = car->AddComponent<Rigidbody>();
  car_->mass = 1200;
  car_->drag = 0.1f;  // the peer's default damping
  car_->angularDrag = 0.1f;
  GameObject* chassis = child(engine_, car, "Chassis");
  chassis->layer = kCarLayer;
  // The scale sits on a child of its own, so it doesn't stretch the wheels, which hang from the
  // car itself.
  chassis->transform().setLocalScale({1.8f, 0.6f, 4.2f});
  chassis->AddComponent<BoxCollider>();
  addMesh(chassis, "box");

  auto* group = car->AddComponent<Wheel_Group>();
  // Slots and mounts share one order: front left, front right, rear left, rear right. wheels_ is
  // filled in that order too, and apply relies on the front pair being 0 and 1.
  Ref<_Wheel>* slots[4] = {&group->FL, &group->FR, &group->RL, &group->RR};
  const Vector3 mounts[4] = {
      {-0.8f, -0.1f, 1.4f}, {0.8f, -0.1f, 1.4f}, {-0.8f, -0.1f, -1.4f}, {0.8f, -0.1f, -1.4f}};
  for (int i = 0; i < 4; ++i) {
    GameObject* w = child(engine_, car, "Wheel");
    w->layer = kCarLayer;
    w->transform().setLocalPosition(mounts[i]);
    auto* collider = w->AddComponent<WheelCollider>();
    collider->radius = kWheelRadius;
    collider->suspensionDistance = 0.3f;
    // The peer's suspension (stiffness 40 and damping 2..3 per kilogram of a quarter car).
    collider->spring = 40.0f * 1200.0f;
    collider->damper = 2.5f * 1200.0f;
    wheels_.push_back(collider);
    GameObject* mesh = child(engine_, car, "WheelMesh");
    mesh->layer = kCarLayer;
    // The tilt and scale belong to this inner object, leaving its parent, which the wheel
    // component receives, without either. The scale of 0.7 is twice the wheel radius.
    GameObject* tyre = child(engine_, mesh, "Tyre");
    tyre->transform().setLocalEulerAngles({0, 0, 90});
    tyre->transform().setLocalScale({0.7f, 0.125f, 0.7f});
    addMesh(tyre, "cylinder");
    auto* wheel = w->AddComponent<_Wheel>();
    wheel->_whellcollider = collider;
    wheel->_wheelmesh = mesh;
    *slots[i] = wheel;
  }

  driver_ = car->AddComponent<PeerDriver>();
  driver_->body = car_;
  driver_->wheels = group;
  driver_->ground = ground_;
  driver_->prevPos = car->transform().position();
}

void Scene::buildBlinkers(int count) {
  for (int i = 0; i < count; ++i) {
    GameObject* g = engine_.createObject("Blinker");
    // Rows of 40, 4 m apart: number 45 is column 5 of row 1, at x = -60 and z = -76.
    g->transform().setPosition(
        {static_cast<float>(i % 40) * 4.0f - 80.0f, 0.5f, static_cast<float>(i / 40) * 4.0f - 80.0f});
    auto* b = g->AddComponent<PeerBlinker>();
    // Periods run from 0.25 to 0.74 s and repeat after 50, which spreads the flips over different
    // frames.
    b->period = 0.25f + 0.01f * static_cast<float>(i % 50);
    blinkers_.push_back(b);
  }
}

void Scene::buildMovers(int count) {
  for (int i = 0; i < count; ++i) {
    auto* m = engine_.createObject("Mover")->AddComponent<PeerMover>();
    m->dir = {std::cos(static_cast<float>(i)), 0, std::sin(static_cast<float>(i))};
    movers_.push_back(m);
  }
}

void Scene::buildProps() {
  // The level's own props at the level's scales, in rows outside the ring the car drives in, so the car's
  // path is the full scene's and only their own work is added.
  Prefab bomb = engine_.assets().prefab("props/bomb");
  Prefab barrier = engine_.assets().prefab("props/barrier_swing");
  for (int i = 0; i < 60; ++i) {
    // Two rows of 30, with x from -87 to 87, at z = 125 and 131. The barriers below form two rows
    // of 20 on the opposite side.
    const Vector3 at{static_cast<float>(i % 30) * 6.0f - 87.0f, 0,
                     125.0f + static_cast<float>(i / 30) * 6.0f};
    if (GameObject* g = engine_.instantiate(bomb, at, Quaternion::identity()))
      g->transform().setLocalScale(Vector3::one() * 1.25f);
  }
  for (int i = 0; i < 40; ++i) {
    const Vector3 at{static_cast<float>(i % 20) * 9.0f - 85.5f, 0,
                     -125.0f - static_cast<float>(i / 20) * 8.0f};
    if (GameObject* g = engine_.instantiate(barrier, at, Quaternion::identity()))
      g->transform().setLocalScale(Vector3::one() * 1.3f);
  }
}

void Scene::buildHud() {
  GameObject* canvas = engine_.createObject("HUD");
  canvas->AddComponent<Canvas>();
  GameObject* label = child(engine_, canvas, "Speed");
  auto* rect = label->AddComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = rect->pivot = {0, 1};
  rect->anchoredPosition = {10, -10};
  rect->sizeDelta = {600, 40};
  hud_ = label->AddComponent<Text>();
  hud_->fontSize = 24;
  hud_->raycastTarget = false;
  // Needs the driver from buildCar. Without a HUD this pointer stays null, and the driver then
  // skips formatting the line.
  driver_->hud = hud_;
  hud_->text.reserve(96);  // the line the driver formats each frame
}

// Resetting prevPos keeps movement from before this call, such as the car dropping onto its
// wheels, out of the distance.
void Scene::startMeasuring() {
  driver_->measuring = true;
  driver_->prevPos = car_->position();
}

// Call this before the measured run. Room is reserved up front so that recording up to steps + 16
// commands doesn't allocate while allocations are being counted.
void Scene::recordCommands(size_t steps) {
  commands_.clear();
  commands_.reserve(steps + 16);
  driver_->record = &commands_;
}

// Writes to the colliders directly, without going through Wheel_Group, and must come before the
// physics step it is meant for. Torque goes to all four wheels, steering to the front two.
void Scene::apply(const StepCommand& c) {
  for (WheelCollider* w : wheels_) {
    w->motorTorque = c.motorTorque;
    w->brakeTorque = 0;
  }
  wheels_[0]->steerAngle = c.steerAngle;
  wheels_[1]->steerAngle = c.steerAngle;
}

// Adds to a copy, so repeated calls don't count toggles or mover steps twice. Blinkers and movers
// count on their own, without regard to the driver's measuring flag.
Outcome Scene::outcome() const {
  Outcome o = driver_->out;
  for (const PeerBlinker* b : blinkers_) o.toggles += b->toggles;
  for (const PeerMover* m : movers_) o.moverSteps += m->steps;
  o.finalSpeed = car_->velocity().magnitude();
  o.finalPosition = car_->position();
  return o;
}

}  // namespace peer
