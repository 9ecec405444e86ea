/*
 * Moves a camera rig after a target each step. Start finds the tagged object and its rigid body;
 * FollowTarget then picks a wanted forward and up, from the velocity or from the car's own axes,
 * works out how strongly to turn, and eases position, roll and rotation towards them. The turn
 * amount, its rate of change, the last heading and the roll direction carry over from step to
 * step, so the result depends on earlier calls.
 */
#include "cameras/auto_camera.h"

#include <cmath>
#include <limits>

#include "platform/content/reflect.h"
#include "platform/services/log.h"

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;

namespace {

// Turns `from` toward `to` by the fraction t of the angle between them; the length goes linearly.
Vector3 slerpDirection(Vector3 from, Vector3 to, float t) {
  t = Clamp01(t);
  float a = from.magnitude(), b = to.magnitude();
  // A vector this short has no usable direction, and dividing by its length would blow up, so the
  // two are blended linearly.
  if (a < 1e-6f || b < 1e-6f) return Vector3::Lerp(from, to, t);
  Vector3 na = from / a, nb = to / b;
  // Lengths 1 and 3 at t = 0.5 give 2.
  float length = a + (b - a) * t;
  // Rounding can push the dot product just past 1, where acos returns NaN; the clamp prevents
  // that.
  float angle = std::acos(Clamp(Vector3::Dot(na, nb), -1.0f, 1.0f));
  // Nearly parallel vectors have a cross product too small to give a reliable axis.
  if (angle < 1e-5f) return Vector3::Lerp(na, nb, t).normalized() * length;
  Vector3 axis = Vector3::Cross(na, nb);
  if (axis.sqrMagnitude() < 1e-12f) {  // opposite: any axis across `from`
    axis = Vector3::Cross(na, Vector3::right());
    // If the vector lies along right, that cross product vanishes too, and up is then certain to
    // be across it.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(na, Vector3::up());
  }
  return Quaternion::AngleAxis(angle * t * engine::Mathf::Rad2Deg, axis.normalized()) * na * length;
}

// Heading change in degrees, -180..180: 179 to -179 is 2.
float wrappedDelta(float from, float to) {
  float d = to - from;
  // Brings the difference into 0 to 360 before the upper half is made negative: from 10 to 350 is
  // 340, which becomes -20.
  d -= std::floor(d / 360.0f) * 360.0f;
  d = Clamp(d, 0.0f, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace

void AutoCamera::Start() {
  engine::GameObject* found = player.empty() ? nullptr : engine::GameObject::FindWithTag(player);
  if (!found) {
    engine::Log::warning("Chase camera " + gameObject()->path() + " finds no object tagged \"" + player +
                         "\" at start");
    return;
  }
  m_Target = found;
  targetBody = found->GetComponent<engine::Rigidbody>();
}

void AutoCamera::FollowTarget(float deltaTime) {
  engine::GameObject* target = m_Target.get();
  // A zero step must stop here because the spin below divides by deltaTime.
  if (deltaTime <= 0 || !target) return;
  engine::Transform& rig = gameObject()->transform();
  const engine::Transform& car = target->transform();

  Vector3 f = car.forward();
  Vector3 u = car.up();
  if (m_FollowVelocity) {
    Vector3 v = targetBody ? targetBody->velocity() : Vector3::zero();
    // At or below the limit the velocity gives no steady direction, so the car's own forward stays
    // in use.
    if (v.magnitude() > m_TargetVelocityLowerLimit) f = v.normalized();
    u = Vector3::up();
    m_CurrentTurnAmount = engine::Mathf::SmoothDamp(m_CurrentTurnAmount, 1, m_TurnSpeedVelocityChange,
                                                    m_SmoothTurnTime, deltaTime);
  } else {
    float heading = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    if (m_SpinTurnLimit > 0) {
      float spin = std::fabs(wrappedDelta(m_LastFlatAngle, heading)) / deltaTime;
      float full = 0.75f * m_SpinTurnLimit;  // at or below this spin the camera turns fully
      // With a limit of 90, full is 67.5: a spin of 78.75 gives 0.5, 90 or more gives 0, and 67.5
      // or less gives 1.
      float desired =
          full == m_SpinTurnLimit ? 0 : Clamp01((spin - m_SpinTurnLimit) / (full - m_SpinTurnLimit));
      // Lets go of the turn quickly when the car starts to spin and takes it up again slowly
      // afterwards.
      float reaction = m_CurrentTurnAmount > desired ? 0.1f : 1.0f;
      m_CurrentTurnAmount = engine::Mathf::SmoothDamp(m_CurrentTurnAmount, desired, m_TurnSpeedVelocityChange,
                                                      reaction, deltaTime);
    } else {
      m_CurrentTurnAmount = 1;
    }
    // Stored even when the spin limit is off, so the next difference spans one step only.
    m_LastFlatAngle = heading;
  }

  rig.setPosition(Vector3::Lerp(rig.position(), car.position(), Clamp01(m_MoveSpeed * deltaTime)));

  if (!m_FollowTilt) {
    f.y = 0;
    // With the tilt removed, a target pointing straight up or down leaves no heading; the rig then
    // keeps its own forward.
    if (f.x * f.x + f.z * f.z < std::numeric_limits<float>::denorm_min()) f = rig.forward();
  }
  // Uses the roll direction from before this step's update on the next line.
  Quaternion look = Quaternion::LookRotation(f, m_RollUp);
  m_RollUp = m_RollSpeed > 0 ? slerpDirection(m_RollUp, u, m_RollSpeed * deltaTime) : Vector3::up();
  // A turn amount of 0 leaves the rotation unchanged while the position still follows.
  rig.setRotation(Quaternion::Lerp(rig.rotation(), look, m_TurnSpeed * m_CurrentTurnAmount * deltaTime));
}

// The carried-over values, from m_LastFlatAngle on, are registered along with the tuning settings.
BARRICADE_COMPONENT_DERIVED(AutoCamera, CameraRig) {
  t.field("m_MoveSpeed", &AutoCamera::m_MoveSpeed);
  t.field("m_TurnSpeed", &AutoCamera::m_TurnSpeed);
  t.field("m_RollSpeed", &AutoCamera::m_RollSpeed);
  t.field("m_FollowVelocity", &AutoCamera::m_FollowVelocity);
  t.field("m_FollowTilt", &AutoCamera::m_FollowTilt);
  t.field("m_SpinTurnLimit", &AutoCamera::m_SpinTurnLimit);
  t.field("m_TargetVelocityLowerLimit", &AutoCamera::m_TargetVelocityLowerLimit);
  t.field("m_SmoothTurnTime", &AutoCamera::m_SmoothTurnTime);
  t.field("m_LastFlatAngle", &AutoCamera::m_LastFlatAngle);
  t.field("m_CurrentTurnAmount", &AutoCamera::m_CurrentTurnAmount);
  t.field("m_TurnSpeedVelocityChange", &AutoCamera::m_TurnSpeedVelocityChange);
  t.field("m_RollUp", &AutoCamera::m_RollUp);
}
