#include "controls/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "controls/hold_buttons.h"
#include "controls/input_ctr.h"
#include "controls/steering_controller.h"
#include "level/driving_line.h"
#include "platform/automation/automation.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/runtime/runtime.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"
#include "vehicle/classic_car.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr int kFirstFinger = 300;
constexpr float kWheelStep = 12.0f;  // degrees the finger moves round the wheel in one frame, at most
constexpr float kLookMin = 4.0f, kLookMax = 10.0f;  // metres ahead that the steering aims at
constexpr float kStopMargin = 0.3f;  // metres short of a stop point that the braking plan aims at
constexpr float kGateWidth = 1.5f, kGateLow = 0.15f, kGateHigh = 1.85f, kGateDepth = 0.8f;

std::vector<std::unique_ptr<Autopilot>>& instances() {
  static std::vector<std::unique_ptr<Autopilot>> list;
  return list;
}

Vector3 flat(Vector3 v) {
  return {v.x, 0, v.z};
}

float flatDistance(Vector3 a, Vector3 b) {
  return flat(b - a).magnitude();
}

float headingOf(const engine::Transform& t) {
  Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
}

float angleBetween(float a, float b) {
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return std::fabs(d);
}

// A box in the world: centre, three unit axes and the half size along each.
struct Box {
  Vector3 centre;
  Vector3 axis[3];
  float half[3];
};

Box boxOf(const engine::Transform& t, Vector3 half) {
  engine::Matrix4x4 m = t.localToWorldMatrix();
  Box b;
  b.centre = m.MultiplyPoint3x4(Vector3::zero());
  const Vector3 units[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (int i = 0; i < 3; ++i) {
    Vector3 a = m.MultiplyVector(units[i]);
    float len = a.magnitude();
    b.axis[i] = len > 1e-6f ? a / len : units[i];
    b.half[i] = len * (i == 0 ? half.x : i == 1 ? half.y : half.z);
  }
  return b;
}

// Whether two boxes' bounding spheres meet: boxes that fail this cannot overlap.
bool roughlyNear(const Box& a, const Box& b) {
  auto radius = [](const Box& x) {
    return std::sqrt(x.half[0] * x.half[0] + x.half[1] * x.half[1] + x.half[2] * x.half[2]);
  };
  float reach = radius(a) + radius(b);
  return (b.centre - a.centre).sqrMagnitude() <= reach * reach;
}

// Separating axes: two boxes overlap unless some axis keeps their shadows apart.
bool overlap(const Box& a, const Box& b) {
  Vector3 d = b.centre - a.centre;
  auto apart = [&](Vector3 l) {
    if (l.sqrMagnitude() < 1e-8f) return false;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.half[i] * std::fabs(Vector3::Dot(a.axis[i], l));
      rb += b.half[i] * std::fabs(Vector3::Dot(b.axis[i], l));
    }
    return std::fabs(Vector3::Dot(d, l)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (apart(a.axis[i]) || apart(b.axis[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (apart(Vector3::Cross(a.axis[i], b.axis[j]))) return false;
  return true;
}

constexpr int kBarrier = static_cast<int>(Waypoint::Wait::Barrier);
constexpr int kTurntable = static_cast<int>(Waypoint::Wait::Turntable);
constexpr int kLift = static_cast<int>(Waypoint::Wait::Lift);

// Half the size of a mesh before its object's scale.
std::optional<Vector3> meshHalfSize(const GameObject* g) {
  auto* filter = g->GetComponent<engine::MeshFilter>();
  if (!filter) return std::nullopt;
  const std::string& m = filter->mesh;
  if (m == "box" || m == "sphere") return Vector3{0.5f, 0.5f, 0.5f};
  if (m == "cylinder" || m == "capsule") return Vector3{0.5f, 1.0f, 0.5f};
  if (m == "plane") return Vector3{5, 0, 5};
  if (m == "quad") return Vector3{0.5f, 0.5f, 0};
  return std::nullopt;
}

}  // namespace

Autopilot* Autopilot::find(engine::Engine& engine) {
  return engine.system<Autopilot>();
}

Autopilot& Autopilot::of(engine::Engine& engine) {
  if (Autopilot* a = find(engine)) return *a;
  auto& list = instances();
  std::erase_if(list, [](const std::unique_ptr<Autopilot>& a) { return a->engine() == nullptr; });
  list.push_back(std::make_unique<Autopilot>());
  engine.addSystem(list.back().get());
  return *list.back();
}

void Autopilot::setOn(bool on, bool trace) {
  trace_ = on && trace;
  if (on_ == on) return;
  on_ = on;
  if (!on) stopRun();
}

std::string Autopilot::report() const {
  std::ostringstream out;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", this->seconds());
  out << "level " << level_ << " car " << carIndex_ << " ";
  if (outcome_ == Outcome::Won)
    out << "won in " << seconds << " s";
  else if (outcome_ == Outcome::Failed)
    out << "failed " << (reason_.empty() ? "?" : reason_) << " in " << seconds << " s";
  else
    out << "unfinished in " << seconds << " s";
  return out.str();
}

// ---- the run ----

void Autopilot::endFrame() {
  engine::Engine* e = engine();
  if (!e || !on_) return;
  // The splash and the menu (build indices 0 and 1) show cars but play no level.
  GameObject* car = nullptr;
  if (GameObject* kept = car_.get(); kept && kept->activeInHierarchy() && !kept->destroyPending())
    car = kept;  // the car being driven stays until its scene goes; no search of the scene every frame
  else if (e->activeScene().buildIndex > 1)
    if (GameObject* g = GameObject::FindWithTag("Player"))
      // A car of a scene loaded this frame waits for its scene's first frame: the HUD picks its pedals
      // and wheel when it starts, and a finger put down before would land on a layout about to be hidden.
      if (auto* c = g->GetComponent<Classic_Car>(); c && !c->garageMode && c->started()) car = g;
  if (car != car_.get()) {
    stopRun();
    if (car) {
      car_ = car;
      startRun();
    }
  }
  if (!car_.get() || outcome_ != Outcome::Driving) return;
  if (Static_Variables::gameWin || Static_Variables::isFailed) {
    outcome_ = Static_Variables::gameWin ? Outcome::Won : Outcome::Failed;
    reason_ = Static_Variables::failedReason;
    endTime_ = e->time();
    releaseAll();
    engine::Log::info("Autopilot: " + report());
    return;
  }
  endTime_ = e->time();
  drive(e->deltaTime());
}

void Autopilot::startRun() {
  engine::Engine* e = engine();
  line_.clear();
  for (Waypoint* w : DrivingLine::waypoints())
    line_.push_back({w->transform()->position(), static_cast<int>(w->wait), w->target, w->speed});
  gates_.assign(line_.size(), {});
  along_.assign(line_.size(), 0.0f);
  for (size_t i = 1; i < line_.size(); ++i)
    along_[i] = along_[i - 1] + flatDistance(line_[i - 1].position, line_[i].position);
  for (size_t i = 0; i < line_.size(); ++i)
    if (line_[i].wait == kBarrier) findGateParts(i);
  rides_.assign(line_.size(), {});
  committed_.assign(line_.size(), false);
  // The controls' entries among the kept ones are made before their first press.
  for (const char* name : {"gas", "brake", "steeringWheel", "steerLeft", "steerRight"})
    controls_.try_emplace(name);
  // The plans never hold more than the whole line.
  path_.reserve(line_.size() + 1);
  distances_.reserve(line_.size());
  indices_.reserve(line_.size());
  way_.reserve(line_.size());
  next_ = 0;
  start_ = last_ = car_->transform().position();
  speed_ = 0;
  startTime_ = endTime_ = e ? e->time() : 0;
  nextTrace_ = startTime_;
  heldSince_ = -1;
  outcome_ = Outcome::Driving;
  reason_.clear();
  level_ = Static_Variables::levelno;
  carIndex_ = Static_Variables::iCarIndex;
  if (line_.empty()) engine::Log::warning("Autopilot: this level has no driving line; the car stays put");
}

void Autopilot::stopRun() {
  releaseAll();
  car_.reset();
}

engine::Vector3 Autopilot::from(size_t i) const {
  return i == 0 ? start_ : line_[i - 1].position;
}

float Autopilot::along(size_t i, Vector3 p) const {
  Vector3 a = flat(from(i)), b = flat(line_[i].position);
  Vector3 ab = b - a;
  float len2 = ab.sqrMagnitude();
  if (len2 < 1e-6f) return 1;
  return Vector3::Dot(flat(p) - a, ab) / len2;
}

void Autopilot::watchGates() {
  double now = engine()->time();
  // Barriers behind the car no longer matter, and those far ahead not yet. A barrier coming into view is
  // watched from scratch: its open spells are timed from the next opening on, long before the car gets there.
  for (size_t i = next_; i < line_.size() && along_[i] - along_[next_] <= kWatchAhead; ++i) {
    if (line_[i].wait != kBarrier) continue;
    Gate& g = gates_[i];
    if (!g.watched) {
      g.watched = true;
      g.seen = false;
      g.sawOpening = false;
    }
    bool clear = gateClear(i);
    if (!g.seen) {
      g.seen = true;
      g.clear = clear;
      g.since = now;
      continue;
    }
    if (clear == g.clear) continue;
    if (clear)
      g.sawOpening = true;
    else if (g.sawOpening)
      g.openFor = now - g.since;
    g.clear = clear;
    g.since = now;
  }
}

// Whether every part of the barrier tagged "Barrier" is out of the car-sized box the car drives through.
bool Autopilot::gateClear(size_t index) {
  GameObject* gate = line_[index].target.get();
  if (!gate) return true;
  const engine::Transform& t = gate->transform();
  uint64_t wayStamp = t.worldPoseStamp() + 1;
  std::optional<Box> way;
  auto wayBox = [&] {
    Box b;
    Vector3 forward = flat(t.forward()).normalized();
    Vector3 right = Vector3::Cross(Vector3::up(), forward);
    b.centre = t.position() + Vector3::up() * ((kGateLow + kGateHigh) * 0.5f);
    b.axis[0] = right, b.axis[1] = Vector3::up(), b.axis[2] = forward;
    b.half[0] = kGateWidth, b.half[1] = (kGateHigh - kGateLow) * 0.5f, b.half[2] = kGateDepth;
    return b;
  };
  for (Gate::Part& part : gates_[index].parts) {
    GameObject* g = part.object.get();
    engine::Component* filter = part.filter.get();
    if (!g || !filter || !filter->enabled() || !g->activeInHierarchy()) continue;
    // A part that has not moved since it was last looked at (a timed bar) meets the way as it did then.
    uint64_t stamp = g->transform().worldPoseStamp() + 1;
    if (part.stamp != stamp || part.wayStamp != wayStamp) {
      if (!way) way = wayBox();
      Box box = boxOf(g->transform(), part.half);
      part.meets = roughlyNear(*way, box) && overlap(*way, box);
      part.stamp = stamp;
      part.wayStamp = wayStamp;
    }
    if (part.meets) return false;
  }
  return true;
}

// The parts of the barrier of point `index` that can close it: those tagged "Barrier" with a mesh.
void Autopilot::findGateParts(size_t index) {
  auto& parts = gates_[index].parts;
  parts.clear();
  GameObject* gate = line_[index].target.get();
  if (!gate) return;
  std::vector<const engine::Transform*> todo{&gate->transform()};
  while (!todo.empty()) {
    const engine::Transform* n = todo.back();
    todo.pop_back();
    GameObject* g = n->gameObject();
    if (g->CompareTag("Barrier"))
      if (auto half = meshHalfSize(g)) parts.push_back({g, g->GetComponent<engine::MeshFilter>(), *half});
    for (const engine::Transform* c : n->children()) todo.push_back(c);
  }
}

// Seconds the car takes from where it is until all of it is through the barrier of point `index`, `toGate`
// metres past its hold point, driven as the speed plan below drives: each stretch of the line at most at the
// speed of the point it leads to, speeding up at kPickup, and slow enough for whatever holds the car further
// on.
float Autopilot::timeThrough(size_t index, float toGate) const {
  std::vector<Stretch>& way = way_;
  way.clear();
  Vector3 at = car_->transform().position();
  float d = 0, goal = -1;
  for (size_t k = next_; k < line_.size(); ++k) {
    d += flatDistance(at, line_[k].position);
    at = line_[k].position;
    const Point& w = line_[k];
    bool holds =
        w.wait == kTurntable || w.wait == kLift || (w.wait == kBarrier && k > index && !committed_[k]);
    float after = k + 1 < line_.size() ? line_[k + 1].speed : 0.0f;
    way.push_back({d, w.speed, holds ? 0.0f : std::min(w.speed, after)});
    if (k == index) goal = d + toGate + kCarLength * 0.5f + 1.0f;
    if (holds || (goal >= 0 && d > goal + 60.0f)) break;
  }
  if (goal < 0) return 1e6f;
  constexpr float dt = 1.0f / 30.0f, kGiveUp = 60.0f;
  float x = 0, v = std::max(speed_, 0.0f), t = 0;
  size_t s = 0;
  while (x < goal && t < kGiveUp) {
    while (s < way.size() && way[s].end <= x) ++s;
    float target = s < way.size() ? way[s].cap : 8.0f;
    for (size_t j = s; j < way.size(); ++j)
      target = std::min(target, std::sqrt(way[j].arrive * way[j].arrive + 2 * kBraking * (way[j].end - x)));
    v = v < target ? std::min(target, v + kPickup * dt) : target;
    x += v * dt;
    t += dt;
  }
  return t;
}

// Whether the car gets through the barrier of point `index`, `toGate` metres past its hold point, before it
// closes.
bool Autopilot::mayPass(size_t index, float toGate) {
  Gate& g = gates_[index];
  if (!g.clear) return false;
  double now = engine()->time();
  float need = timeThrough(index, toGate) + 0.4f;
  if (g.sawOpening && g.openFor >= 0 && g.since + g.openFor - now >= need) return true;
  // Waiting at the hold point, it opened: go at once.
  bool held = heldSince_ >= 0 && next_ == index &&
              flatDistance(car_->transform().position(), line_[index].position) < 2.0f;
  return held && g.sawOpening && g.since >= heldSince_;
}

// Whether the car, committed to the barrier of point `index`, would now meet it closing.
bool Autopilot::tooLate(size_t index) const {
  const Gate& g = gates_[index];
  if (!g.clear) return true;
  if (!g.sawOpening || g.openFor < 0) return false;
  GameObject* gate = line_[index].target.get();
  float toGate = gate ? flatDistance(line_[index].position, gate->transform().position()) : 0.0f;
  return g.since + g.openFor - engine()->time() < timeThrough(index, toGate) - 0.2f;
}

// Whether the turntable or lift of point `index` has carried the car and come to rest.
bool Autopilot::rideDone(size_t index) {
  Ride& r = rides_[index];
  double now = engine()->time();
  GameObject* target = line_[index].target.get();
  Vector3 p = target ? target->transform().position() : Vector3::zero();
  float h = target ? headingOf(target->transform()) : 0.0f;
  if (!r.watching) {
    r.watching = true;
    r.startPosition = r.lastPosition = p;
    r.startHeading = r.lastHeading = h;
    r.stillSince = now;
  }
  if (angleBetween(h, r.lastHeading) > 0.01f || (p - r.lastPosition).magnitude() > 0.002f) r.stillSince = now;
  if (angleBetween(h, r.startHeading) > 2.0f || (p - r.startPosition).magnitude() > 0.3f) r.moved = true;
  r.lastPosition = p;
  r.lastHeading = h;
  bool stopped =
      std::fabs(speed_) < 0.3f && flatDistance(car_->transform().position(), line_[index].position) < 3.0f;
  if (stopped && r.arrived < 0) r.arrived = now;
  if (r.arrived < 0) return false;
  if (r.moved) return now - r.stillSince > 0.5;
  // Nothing moved it: a player would give up waiting and drive on.
  return now - r.arrived > 8.0;
}

void Autopilot::drive(float dt) {
  if (dt <= 0) return;
  engine::Engine* e = engine();
  double now = e->time();
  const engine::Transform& t = car_->transform();
  Vector3 p = t.position();
  Vector3 forward = flat(t.forward()).normalized();
  float measured = Vector3::Dot(flat(p - last_), forward) / dt;
  speed_ += (measured - speed_) * 0.35f;
  last_ = p;
  watchGates();

  // A firm brake first: the car keeps its brake torque, so later holds (a lift, a turntable) stay put.
  if (now - startTime_ < kChargeBrake || line_.empty()) {
    pedals(false, true);
    steer(0);
    return;
  }

  // Pass the points behind the car; stop where a point says to wait.
  while (next_ < line_.size()) {
    const Point& w = line_[next_];
    if (w.wait == kTurntable || w.wait == kLift) {
      if (!rideDone(next_)) break;
      ++next_;
      heldSince_ = -1;
      continue;
    }
    if (w.wait == kBarrier && !committed_[next_]) break;
    if (along(next_, p) >= 1.0f || flatDistance(p, line_[next_].position) < 1.5f) {
      ++next_;
      continue;
    }
    break;
  }
  if (next_ >= line_.size()) {
    pedals(false, true);
    steer(0);
    return;
  }

  // The way ahead, up to the first point that holds the car.
  std::vector<Vector3>& path = path_;
  std::vector<float>& distances = distances_;  // along the path, to each point from next_
  std::vector<size_t>& indices = indices_;
  path.assign(1, p);
  distances.clear();
  indices.clear();
  float d = 0;
  size_t block = line_.size();
  for (size_t i = next_; i < line_.size(); ++i) {
    d += flatDistance(path.back(), line_[i].position);
    path.push_back(line_[i].position);
    distances.push_back(d);
    indices.push_back(i);
    const Point& w = line_[i];
    if (w.wait == kBarrier && !committed_[i]) {
      GameObject* gate = w.target.get();
      float toGate = gate ? flatDistance(line_[i].position, gate->transform().position()) : 0.0f;
      if (mayPass(i, toGate)) {
        committed_[i] = true;
      } else {
        block = i;
        break;
      }
    } else if (w.wait == kBarrier && committed_[i] && along(i, p) < 1.0f &&
               flatDistance(p, line_[i].position) > speed_ * speed_ / 12.0f + 0.5f && tooLate(i)) {
      // It closed again before the car got there, or the car will not be through in time: wait after all.
      committed_[i] = false;
      block = i;
      break;
    }
    if (w.wait == kTurntable || w.wait == kLift) {
      block = i;
      break;
    }
    if (d > 120) break;
  }

  // Speed: the point's own, and slow enough to make every slower point ahead.
  float target = line_[next_].speed;
  for (size_t k = 0; k < indices.size(); ++k) {
    size_t i = indices[k];
    float arrive =
        i == block ? 0.0f : std::min(line_[i].speed, i + 1 < line_.size() ? line_[i + 1].speed : 0.0f);
    float room = std::max(0.0f, distances[k] - (i == block ? kStopMargin : 0.0f));
    target = std::min(target, std::sqrt(arrive * arrive + 2 * kBraking * room));
  }
  bool atBlock = block < line_.size() && block == next_ &&
                 (flatDistance(p, line_[block].position) < kStopMargin + 0.2f || along(block, p) >= 1.0f);
  if (atBlock) target = 0;

  // Steering: aim at the point a little way along the path (stopping points extend straight on).
  float look = std::clamp(0.6f * std::fabs(speed_) + 3.0f, kLookMin, kLookMax);
  Vector3 aim = path.back();
  {
    float left = look;
    bool found = false;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      Vector3 a = flat(path[k]), b = flat(path[k + 1]);
      float len = (b - a).magnitude();
      if (len >= left && len > 1e-4f) {
        aim = a + (b - a) * (left / len);
        found = true;
        break;
      }
      left -= len;
    }
    if (!found && path.size() >= 2) {
      Vector3 a = flat(path[path.size() - 2]), b = flat(path.back());
      Vector3 dir = (b - a).sqrMagnitude() > 1e-6f ? (b - a).normalized() : forward;
      aim = b + dir * std::max(left, 0.0f);
    }
  }
  Vector3 toAim = flat(aim - p);
  float amount = 0;
  if (toAim.sqrMagnitude() > 0.01f) {
    Vector3 dir = toAim.normalized();
    float sinA = Vector3::Dot(Vector3::Cross(forward, dir), Vector3::up());
    float cosA = Vector3::Dot(forward, dir);
    float alpha = std::atan2(sinA, cosA);
    float delta = std::atan2(2.0f * kWheelbase * std::sin(alpha), toAim.magnitude()) * engine::Mathf::Rad2Deg;
    auto* car = car_->GetComponent<Classic_Car>();
    float maxSteer = car && car->maxSteeringAngle > 1 ? car->maxSteeringAngle : 30.0f;
    amount = std::clamp(delta / maxSteer, -1.0f, 1.0f);
  }

  bool held = target <= 0.0f && std::fabs(speed_) < 0.5f;
  if (held && heldSince_ < 0) heldSince_ = now;
  if (!held && target > 0.5f) heldSince_ = -1;

  if (trace_ && now >= nextTrace_) {
    nextTrace_ = now + 0.5;
    char line[200];
    std::snprintf(
        line, sizeof line,
        "Autopilot: %.1f s at (%.1f, %.1f, %.1f) %.1f m/s, heading for point %zu of %zu at %.1f m/s%s",
        now - startTime_, p.x, p.y, p.z, speed_, next_ + 1, line_.size(), target, held ? ", waiting" : "");
    engine::Log::info(line);
  }
  if (target <= 0.0f || speed_ > target + 0.6f)
    pedals(false, true);
  else if (speed_ < target - 0.4f)
    pedals(true, false);
  else
    pedals(false, false);
  steer(amount);
}

// ---- the controls ----

GameObject* Autopilot::control(const std::string& name) const {
  auto& kept = controls_[name];
  if (GameObject* g = kept.get(); g && g->activeInHierarchy() && !g->destroyPending()) return g;
  kept = findControl(name);
  return kept.get();
}

GameObject* Autopilot::findControl(const std::string& name) const {
  engine::Engine* e = engine();
  return e ? engine::UI::findControl(*e, name) : nullptr;
}

void Autopilot::press(Finger& f, const std::string& name) {
  if (f.down) return;
  GameObject* g = control(name);
  if (!g) return;
  f.target = g;
  f.position = engine::UI::centreOf(g);
  f.down = true;
  engine::Input::state().fingerDown(f.id, f.position);
}

void Autopilot::release(Finger& f) {
  if (!f.down) return;
  f.down = false;
  f.target.reset();
  engine::Input::state().fingerUp(f.id, f.position);
}

void Autopilot::releaseAll() {
  if (!engine()) return;
  for (Finger* f : {&gas_, &brake_, &wheel_, &left_, &right_}) release(*f);
  if (tilting_) {
    engine::Input::state().acceleration = {0, 0, -1};
    tilting_ = false;
  }
}

void Autopilot::pedals(bool gas, bool brake) {
  gas_.id = kFirstFinger, brake_.id = kFirstFinger + 1;
  if (gas)
    press(gas_, "gas");
  else
    release(gas_);
  if (brake)
    press(brake_, "brake");
  else
    release(brake_);
}

void Autopilot::steer(float amount) {
  wheel_.id = kFirstFinger + 2, left_.id = kFirstFinger + 3, right_.id = kFirstFinger + 4;
  Input_CTR* hub = Input_CTR::Instance.get();
  auto type = hub ? hub->current_ControlType : Input_CTR::ControlType::Steering;

  if (type != Input_CTR::ControlType::Steering) release(wheel_);
  if (type != Input_CTR::ControlType::Button) {
    release(left_);
    release(right_);
  }
  if (type != Input_CTR::ControlType::Accel && tilting_) {
    engine::Input::state().acceleration = {0, 0, -1};
    tilting_ = false;
  }

  if (type == Input_CTR::ControlType::Steering) {
    GameObject* g = wheel_.down ? wheel_.target.get() : control("steeringWheel");
    auto* wheel = g ? g->GetComponent<Steering_Controller>() : nullptr;
    if (!wheel) {
      release(wheel_);
      return;
    }
    float most = wheel->steeringWheelMaximumsteerAngle;
    float want = amount * most, actual = wheel->steeringWheelAngle;
    if (!wheel_.down) {
      if (std::fabs(want - actual) < 2.0f) return;
      engine::UI::Grip grip = engine::UI::gripOf(g);
      wheelCentre_ = grip.centre;
      wheelRadius_ = grip.radius;
      fingerAngle_ = 0;
      wheel_.target = g;
      wheel_.position = wheelCentre_ + Vector2{0, wheelRadius_};
      wheel_.down = true;
      engine::Input::state().fingerDown(wheel_.id, wheel_.position);
      return;
    }
    float step = std::clamp(want - actual, -kWheelStep, kWheelStep);
    if (std::fabs(step) < 0.25f) return;
    float a = fingerAngle_ + step;
    // The wheel reads the finger's angle from the top on each half: a move across the top or the bottom
    // stops just short of it, then crosses by a hair.
    float edge = std::round(fingerAngle_ / 180.0f) * 180.0f;
    float side = fingerAngle_ - edge;
    if (std::fabs(side) > 0.6f && (a - edge) * side < 0)
      a = edge + (side > 0 ? 0.5f : -0.5f);
    else if (std::fabs(side) <= 0.6f && (a - edge) * side < 0)
      a = edge + (side > 0 ? -0.5f : 0.5f);
    a = std::clamp(a, -most - 20.0f, most + 20.0f);
    fingerAngle_ = a;
    float rad = a * engine::Mathf::Deg2Rad;
    wheel_.position = wheelCentre_ + Vector2{std::sin(rad), std::cos(rad)} * wheelRadius_;
    engine::Input::state().fingerMove(wheel_.id, wheel_.position);
    return;
  }

  if (type == Input_CTR::ControlType::Button) {
    auto hold = [&](Finger& f, const char* name, float want, float have) {
      if (want <= 0.05f) {
        release(f);
        return;
      }
      if (!f.down && (have < want - 0.1f || want > 0.95f)) press(f, name);
      if (f.down && have >= want && want <= 0.95f) release(f);
    };
    hold(right_, "steerRight", amount, RB_UIController::input);
    hold(left_, "steerLeft", -amount, LB_UIController::input);
    return;
  }

  if (type == Input_CTR::ControlType::Accel) {
    auto* car = car_.get() ? car_->GetComponent<Classic_Car>() : nullptr;
    float most = car && car->maxSteeringAngle > 1 ? car->maxSteeringAngle : 30.0f;
    float gain = car && car->accelInput > 1 ? car->accelInput : 60.0f;
    float x = std::clamp(amount * most / gain, -1.0f, 1.0f);
    engine::Input::state().acceleration = {x, 0, -std::sqrt(std::max(0.0f, 1.0f - x * x))};
    tilting_ = true;
  }
}

// ---- script commands ----

namespace {

const bool commandsAdded = [] {
  engine::Automation::add(
      {"autopilot", "autopilot on|off|trace", 1, 1,
       [](const std::vector<std::string>& a) -> std::string {
         return a[0] == "on" || a[0] == "off" || a[0] == "trace" ? "" : "autopilot takes on, off or trace";
       },
       [](engine::ScriptContext& ctx, const engine::ScriptLine& l) {
         Autopilot::of(ctx.runtime().engine()).setOn(l.args[0] != "off", l.args[0] == "trace");
       }});
  engine::Automation::add(
      {"autopilot-wait", "autopilot-wait SECONDS", 1, 1,
       [](const std::vector<std::string>& a) { return engine::Automation::checkSeconds(a[0]); },
       [](engine::ScriptContext& ctx, const engine::ScriptLine& l) {
         engine::Engine& e = ctx.runtime().engine();
         Autopilot* a = Autopilot::find(e);
         if (!a || !a->on()) throw engine::ScriptFailure("the autopilot is off (autopilot on)");
         double limit = std::stod(l.args[0]);
         double until = e.time() + limit;
         while (!e.quitRequested() && e.time() < until &&
                !(a->running() && a->outcome() != Autopilot::Outcome::Driving))
           ctx.frames(1);
         ctx.out() << "autopilot: " << a->report() << "\n";
         if (a->outcome() != Autopilot::Outcome::Won) throw engine::ScriptFailure("the level was not won");
       }});
  return true;
}();

}  // namespace
