/*
 * Plays looping keyframes on a transform. While playing, Update adds scaled frame time to the
 * clock, wraps it by the clip length and passes it to Sample, which finds the surrounding key pair
 * in each track and writes the blended local position and rotation. The two tracks are
 * independent, and an empty one leaves its part of the transform untouched. Rotation keys pass
 * through a one-entry quaternion cache. Keys must already be in time order, since nothing here
 * sorts them.
 */
#include "platform/render/animation.h"

#include <cmath>

#include "platform/content/reflect.h"
#include "platform/core/engine.h"

namespace engine {

template <>
struct FieldCodec<AnimationKey> {
  static constexpr const char* kind = "key {\"time\": seconds, \"value\": [x, y, z]}";
  static void read(const json& j, AnimationKey& k, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("time") || !j.contains("value"))
      ctx.fail("expected a key {\"time\": seconds, \"value\": [x, y, z]}");
    k.time = detail::readNumber(j["time"], ctx);
    FieldCodec<Vector3>::read(j["value"], k.value, ctx);
  }
  static json write(const AnimationKey& k, SaveContext& s) {
    return {{"time", k.time}, {"value", FieldCodec<Vector3>::write(k.value, s)}};
  }
};

namespace {

float lastKeyTime(const std::vector<AnimationKey>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

// The key pair around t and the blend between them; keys are in time order.
template <class Fn>
void around(const std::vector<AnimationKey>& keys, float t, Fn&& fn) {
  // Passing one key as both ends with blend 0 holds its value without a special case in the
  // callers. front() needs a non-empty list, which Sample checks first.
  if (keys.size() == 1 || t <= keys.front().time) return fn(keys.front(), keys.front(), 0.0f);
  for (size_t i = 1; i < keys.size(); ++i) {
    // Stops at the first key not before t: with keys at 0, 1 and 3 and t = 1.5, the pair is 1 and
    // 3 and the blend is 0.25.
    if (t > keys[i].time) continue;
    const AnimationKey& a = keys[i - 1];
    const AnimationKey& b = keys[i];
    float span = b.time - a.time;
    return fn(a, b, span > 0 ? (t - a.time) / span : 1.0f);
  }
  // Reached when the other track is longer: this one holds its last key until the clip wraps.
  fn(keys.back(), keys.back(), 0.0f);
}

}  // namespace

float Animation::length() const {
  return std::max(lastKeyTime(positionKeys), lastKeyTime(rotationKeys));
}

void Animation::Play() {
  playing_ = true;
}

void Animation::Stop() {
  playing_ = false;
}

// The returned reference is to the single cache entry, so the next call with other keys overwrites
// it.
const Animation::RotationSpan& Animation::rotationSpan(const Vector3& a, const Vector3& b) {
  if (!span_.valid || !(span_.a == a) || !(span_.b == b)) {
    // The keys are compared by value: content or code may have changed them since.
    span_.qa = Quaternion::Euler(a);
    span_.qb = a == b ? span_.qa : Quaternion::Euler(b);
    span_.a = a;
    span_.b = b;
    span_.valid = true;
  }
  return span_;
}

void Animation::Sample(float t) {
  float len = length();
  // A clip whose last keys are at time 0 has no length to wrap by, so t is used as it is.
  if (len > 0) t = Mathf::Repeat(t, len);
  Transform* tr = transform();
  if (!positionKeys.empty())
    around(positionKeys, t, [tr](const AnimationKey& a, const AnimationKey& b, float f) {
      tr->setLocalPosition(Vector3::LerpUnclamped(a.value, b.value, f));
    });
  if (!rotationKeys.empty())
    around(rotationKeys, t, [this, tr](const AnimationKey& a, const AnimationKey& b, float f) {
      const RotationSpan& s = rotationSpan(a.value, b.value);
      // Between two equal keys the pose holds still, exactly: a held pose does not count as a move.
      tr->setLocalRotation(a.value == b.value ? s.qa : Quaternion::Slerp(s.qa, s.qb, f));
    });
}

void Animation::Start() {
  if (playAutomatically) Play();
  // Poses at the stored time before any frame time is added, so a clip saved with time 0.5 begins
  // there.
  if (playing_) Sample(time);
}

void Animation::Update() {
  if (!playing_) return;
  float len = length();
  time += Time::deltaTime() * speed;
  if (len > 0) time = Mathf::Repeat(time, len);
  Sample(time);
}

BARRICADE_COMPONENT(Animation) {
  t.field("positionKeys", &Animation::positionKeys);
  t.field("rotationKeys", &Animation::rotationKeys);
  t.field("speed", &Animation::speed);
  t.field("playAutomatically", &Animation::playAutomatically);
  t.field("time", &Animation::time);
  t.method("Play", &Animation::Play);
  t.method("Stop", &Animation::Stop);
}

}  // namespace engine
