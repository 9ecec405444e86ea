/*
 * Implements the scalar, vector, quaternion, matrix and colour arithmetic of the engine as
 * functions that share no mutable state. Angles are passed and returned in degrees. Rotations
 * change form through a few helpers: LookRotation builds three axes that fromBasis turns into a
 * quaternion, while rotationMatrix feeds both eulerAngles and TRS. The steps most sensitive to
 * rounding, such as Euler conversion and matrix inversion, run in double and narrow to float at
 * the end. Degenerate input often gets a fixed answer, such as a zero vector, the identity
 * rotation or a zero matrix, and callers test for it.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

// Maps an angle in degrees into [0, 360).
float wrap360(double degrees) {
  // fmod keeps the sign of its first argument, so -90 stays -90 here and the next line lifts it to
  // 270.
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  float f = static_cast<float>(d) + 0.0f;  // + 0 turns -0 into 0
  // A tiny negative such as -1e-9 becomes just under 360 in double but rounds to exactly 360 as a
  // float. Folding it to 0 keeps the upper bound exclusive.
  return f >= 360.0f ? 0.0f : f;
}

struct Mat3 {
  double m[3][3];  // [row][col]
};

// Expects a unit quaternion and does not normalise it; another length would distort the matrix.
// Each column is the image of one axis.
Mat3 rotationMatrix(Quaternion q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// Quaternion of the orthonormal basis with the given columns.
Quaternion fromBasis(Vector3 r, Vector3 u, Vector3 f) {
  double m00 = r.x, m10 = r.y, m20 = r.z;
  double m01 = u.x, m11 = u.y, m21 = u.z;
  double m02 = f.x, m12 = f.y, m22 = f.z;
  // For a rotation the trace equals 4w² - 1, so a positive trace means |w| > 0.5 and dividing by s
  // = 4|w| is accurate. Otherwise the largest diagonal entry selects the largest of x, y and z as
  // divisor, which keeps s away from zero. A half turn about X has the diagonal (1, -1, -1): the
  // trace is -1, s = sqrt(4) * 2 = 4 and x = 0.25 * 4 = 1.
  double trace = m00 + m11 + m22;
  double x, y, z, w;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                    static_cast<float>(w))
      .normalized();
}

// Takes t outside 0..1 as well and then turns beyond the ends, so callers limit t themselves.
Quaternion slerpUnclamped(Quaternion a, Quaternion b, float t) {
  double d = Quaternion::Dot(a, b);
  double sign = 1;
  // q and -q are the same rotation. A negative dot means the stored signs lead the long way round,
  // so b's weight is negated to follow the shorter arc.
  if (d < 0) {
    d = -d;
    sign = -1;
  }
  double wa, wb;
  if (d > 0.9995) {
    // Nearly parallel: sin(theta) is too small to divide by, lerp instead.
    wa = 1 - t;
    wb = t;
  } else {
    // This is half the angle of the turn between the rotations: for rotations 90 degrees apart, d
    // = cos(45°) and theta is 45 degrees.
    double theta = std::acos(d);
    double s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  wb *= sign;
  return Quaternion(static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                    static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w))
      .normalized();
}

std::string formatComponents(std::initializer_list<float> values) {
  std::string out = "(";
  bool first = true;
  for (float v : values) {
    // The longest finite float needs a sign, 39 digits, the point and 2 decimals, 43 characters in
    // all, so nothing is cut off.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    if (!first) out += ", ";
    // Tiny negatives would otherwise print as "-0.00".
    out += std::strcmp(buf, "-0.00") == 0 ? "0.00" : buf;
    first = false;
  }
  return out + ")";
}

}  // namespace

// ---------------------------------------------------------------- Mathf

namespace Mathf {

// NaN fails both comparisons and is returned unchanged.
float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}

// A descending range works too: InverseLerp(10, 0, 7.5) is -2.5 / -10 = 0.25. Equal ends would
// divide by zero, so they give 0.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

// Returning the target once it is within reach prevents overshoot and jitter around it. A negative
// maxDelta moves away: from 2 towards 5 by -1 gives 1.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

// floor, unlike fmod, wraps negative values upwards: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp catches rounding outside the range, and length itself can be returned.
float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Gives the shorter signed turn, above -180 and up to 180. From 350 to 10 the difference -340
// repeats to 20; from 10 to 350 it is 340, which becomes -20.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

// A critically damped spring stepped by deltaTime. velocity is the caller's state: it is read and
// rewritten here, so the same variable must be passed on the next call for the motion to stay
// smooth.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A rational approximation of exp(-x) that stays between 0 and 1 for x >= 0, so a long frame
  // still settles.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // Both sides true means a rise went past the target; both false means a fall reached or passed
  // it. Either way the value lands on the target and stops, so the spring does not swing back.
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}

// Steps along the shorter way round: from 350 to 10 by 5 gives 355. Once within reach it returns
// target as given, so the number may jump by a full turn while the direction does not.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (std::fabs(delta) <= maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The cubic 3t² - 2t³ has zero slope at both ends. t = 0.25 becomes 0.0625 * 2.5 = 0.15625.
  t = t * t * (3.0f - 2.0f * t);
  return from + (to - from) * t;
}

// The tolerance is a millionth of the larger magnitude. Near zero that shrinks to nothing, so the
// Epsilon term takes over; without it the strict comparison would find two zeros unequal.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

int RoundToInt(float v) {
  // Casting NaN or an out-of-range float to int is undefined, so these cases leave first. The
  // upper test uses 2^31 because INT_MAX has no exact float.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  // Exact in double for every float in range; ties go to the even neighbour.
  double f = std::floor(static_cast<double>(v));
  double frac = static_cast<double>(v) - f;
  // 2.5 has the even floor 2 and stays there, while 3.5 goes to 4. For -2.5 the floor is -3, which
  // is odd, so the result is -2.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  return static_cast<int>(f);
}

// Zero counts as positive. The SignedAngle functions need this: for opposite vectors the cross
// product is zero, and a sign of 0 would turn 180 degrees into 0.
float Sign(float v) {
  return v >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace Mathf

// ---------------------------------------------------------------- Vector2

Vector2 Vector2::normalized() const {
  float mag = magnitude();
  return mag < 1e-5f ? zero() : *this / mag;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  float m = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (m < 1e-15f) return 0.0f;
  // Rounding can push the quotient slightly past 1, where acos returns NaN, hence the clamp.
  return std::acos(Mathf::Clamp(Dot(from, to) / m, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// Positive from +X towards +Y: (1, 0) to (0, 1) has the cross term 1 and gives 90.
float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  Vector2 diff = target - current;
  float sq = diff.sqrMagnitude();
  // The zero test avoids 0 / 0 in the direction below. The sign test is needed because squaring
  // hides it: a step of -3 would pass for 3, whereas a negative step is meant to move away from
  // the target.
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

// ---------------------------------------------------------------- Vector3

Vector3 Vector3::normalized() const {
  // Vectors shorter than 1e-5 come back as zero() instead of being blown up from noise.
  // LookRotation and FromToRotation compare with zero() to detect this.
  float mag = magnitude();
  return mag < 1e-5f ? zero() : *this / mag;
}

// Argument order sets the sign. Here X cross Y is +Z and Y cross Z is +X, which LookRotation
// relies on to get right from up and forward.
Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float m = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (m < 1e-15f) return 0.0f;
  return std::acos(Mathf::Clamp(Dot(from, to) / m, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// axis only decides the sign; the size is the full angle between the vectors, not the angle
// measured around axis.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 diff = target - current;
  float sq = diff.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + diff / std::sqrt(sq) * maxDistanceDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sq = onNormal.sqrMagnitude();
  // Dividing by the squared length means onNormal need not be a unit vector. For a near-zero
  // normal the projection is zero, so ProjectOnPlane returns v unchanged.
  if (sq < Mathf::Epsilon) return zero();
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - Project(v, planeNormal);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

// ---------------------------------------------------------------- Quaternion

Quaternion Quaternion::Euler(float x, float y, float z) {
  // A quaternion stores half the turn, hence the 0.5. Euler(0, 90, 0) has sin and cos of 45
  // degrees and gives y = w = 0.7071. Applied to a vector, the Z turn comes first, then X, then Y,
  // the order eulerAngles undoes.
  double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  // qy * qx * qz, expanded.
  return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  // The length is taken in double rather than through normalized(), so axes shorter than 1e-5
  // still work down to 1e-12.
  double len = std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                         static_cast<double>(axis.z) * axis.z);
  if (len < 1e-12) return identity();
  double h = degrees * kDeg2RadD * 0.5;
  // Dividing by len here normalises the axis, so callers such as FromToRotation can pass an
  // unscaled cross product.
  double s = std::sin(h) / len;
  return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
          static_cast<float>(std::cos(h))};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  // Up parallel to forward (or zero): no roll reference, take the shortest turn from +Z.
  if (r == Vector3::zero()) return FromToRotation(Vector3::forward(), f);
  // f and r are perpendicular unit vectors, so u is already of unit length. It replaces the given
  // up, which need not be perpendicular to forward.
  Vector3 u = Vector3::Cross(f, r);
  return fromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  float d = Vector3::Dot(a, b);
  // cos of about 0.08 degrees is 1 - 1e-6, so smaller turns are treated as none.
  if (d >= 1.0f - 1e-6f) return identity();
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half turn about any axis perpendicular to `from`.
    Vector3 axis = Vector3::Cross(a, Vector3::right());
    // The cross product with X vanishes when from lies along X; Y is then certain to be
    // perpendicular enough.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(a, Vector3::up());
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin(θ) and 1 + d is 1 + cos(θ), whose ratio is tan(θ/2), so
  // normalising gives the half-angle form without trigonometry. At 90 degrees both are 1 and
  // become 0.7071. Near 180 both approach zero, which is why that case left earlier.
  return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return slerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  // Negating b's weight when the dot is negative takes the shorter way. Normalising the straight
  // blend keeps it a rotation, though its turning speed varies with t, unlike Slerp.
  float sb = Dot(a, b) < 0 ? -t : t;
  float sa = 1.0f - t;
  return Quaternion(sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z, sa * a.w + sb * b.w)
      .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  // Avoids dividing by zero below. Angle reports 0 for very small differences too, so the last bit
  // of a turn snaps to the target.
  if (angle == 0.0f) return to;
  // The cap prevents overshoot. With 90 degrees to go and 30 allowed, t is 1/3; a negative delta
  // gives a negative t and turns away.
  return slerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

// Dividing by the squared length makes this a true inverse for non-unit quaternions too.
Quaternion Quaternion::Inverse(Quaternion q) {
  float n = Dot(q, q);
  if (n == 0.0f) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as one rotation, so the result stays within 0..180.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  // With the doubled half angle, this cutoff reports differences under about 0.16 degrees as 0.
  if (d > 1.0f - 1e-6f) return 0.0f;
  return static_cast<float>(2.0 * std::acos(static_cast<double>(d)) * kRad2DegD);
}

Vector3 Quaternion::eulerAngles() const {
  // rotationMatrix needs a unit quaternion, so a scaled one is normalised first.
  Mat3 r = rotationMatrix(normalized());
  const auto& m = r.m;
  // With R = Ry * Rx * Rz:
  //   m12 = -sin(x), m02 = sin(y)cos(x), m22 = cos(y)cos(x)
  //   m01 - m20 = (1 + sin(x)) sin(y - z), m00 + m21 = (1 + sin(x)) cos(y - z)
  //   m01 + m20 = -(1 - sin(x)) sin(y + z), m00 - m21 = (1 - sin(x)) cos(y + z)
  // y alone is ill-conditioned near x = +-90 but y - z (x > 0) or y + z (x < 0) stays accurate,
  // so z is derived from that combination and the rotation survives the round trip.
  double sx = -m[1][2];
  double cx = std::sqrt(m[0][2] * m[0][2] + m[2][2] * m[2][2]);
  // cx is never negative, so x lies in -90..90 and wraps to 0..90 or 270..360. atan2 stays
  // accurate near the poles, where asin would not.
  double x = std::atan2(sx, cx);
  bool locked = cx < 1e-6;  // gimbal lock: put the whole turn in y
  double y, z;
  // The branch picks the combination whose factor is 1 + |sin(x)|, at least 1, so atan2 never gets
  // two vanishing arguments. When locked, y equals the combination and z comes out as 0.
  if (sx >= 0) {
    double yMinusZ = std::atan2(m[0][1] - m[2][0], m[0][0] + m[2][1]);
    y = locked ? yMinusZ : std::atan2(m[0][2], m[2][2]);
    z = y - yMinusZ;
  } else {
    double yPlusZ = std::atan2(-(m[0][1] + m[2][0]), m[0][0] - m[2][1]);
    y = locked ? yPlusZ : std::atan2(m[0][2], m[2][2]);
    z = yPlusZ - y;
  }
  return {wrap360(x * kRad2DegD), wrap360(y * kRad2DegD), wrap360(z * kRad2DegD)};
}

Quaternion Quaternion::normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (n < Mathf::Epsilon) return identity();
  return {x / n, y / n, z / n, w / n};
}

// In a product a * b, b is applied first and then a. The result is not renormalised, so rounding
// builds up over long chains.
Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v), for unit q.
  Vector3 q{x, y, z};
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

// ---------------------------------------------------------------- Matrix4x4

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  Mat3 rot = rotationMatrix(r);
  Matrix4x4 out;
  const float scale[3] = {s.x, s.y, s.z};
  for (int col = 0; col < 3; ++col) {
    // Scaling the columns applies the scale before the rotation; the translation comes last. r is
    // used as given and should be a unit quaternion.
    for (int row = 0; row < 3; ++row) out.at(row, col) = static_cast<float>(rot.m[row][col] * scale[col]);
    out.at(3, col) = 0.0f;
  }
  out.at(0, 3) = t.x;
  out.at(1, 3) = t.y;
  out.at(2, 3) = t.z;
  out.at(3, 3) = 1.0f;
  return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
  // Left-handed: the camera looks along +Z, clip w = view z.
  float f = static_cast<float>(1.0 / std::tan(fovDegrees * kDeg2RadD * 0.5));
  Matrix4x4 out;
  std::fill(std::begin(out.m), std::end(out.m), 0.0f);
  out.at(0, 0) = f / aspect;
  out.at(1, 1) = f;
  // Together with the next entry this maps zNear to depth -1 and zFar to 1 after division by w.
  // With 1 and 3 the entries are 2 and -3: z = 1 gives (2 - 3) / 1 = -1 and z = 3 gives (6 - 3) /
  // 3 = 1.
  out.at(2, 2) = (zFar + zNear) / (zFar - zNear);
  out.at(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
  out.at(3, 2) = 1.0f;
  return out;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  // Only six entries are written below. The others, including the bottom row, keep what the
  // Matrix4x4 constructor set, so this depends on that default, while Perspective clears the array
  // first.
  Matrix4x4 out;
  out.at(0, 0) = 2.0f / (right - left);
  out.at(1, 1) = 2.0f / (top - bottom);
  out.at(2, 2) = 2.0f / (zFar - zNear);
  // With left 0 and right 800 the scale is 0.0025 and the offset -1, so x = 0 maps to -1 and x =
  // 800 to 1.
  out.at(0, 3) = -(right + left) / (right - left);
  out.at(1, 3) = -(top + bottom) / (top - bottom);
  out.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return out;
}

// Points are treated as columns, so the right-hand matrix o acts first.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, col);
      out.at(row, col) = sum;
    }
  }
  return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector3 v = MultiplyPoint3x4(p);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  return w == 0.0f ? v : v / w;  // w = 0 is a point at infinity; leave it undivided
}

// Ignores the bottom row, which is exact for TRS matrices and their products. A Perspective matrix
// needs MultiplyPoint for its division by w.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out the translation column, so it suits offsets and directions; scale still changes their
// length.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  double a[4][4];  // [row][col]
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) a[row][col] = at(row, col);

  // 2x2 minors of the top two rows (s) and bottom two rows (c).
  double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

  // Laplace expansion along the top two rows: each minor is multiplied by the one from the
  // complementary columns. The same twelve minors are reused for the adjugate below.
  double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  Matrix4x4 out;
  // Only an exact zero or a non-finite determinant counts as singular. A uniform scale of 0.0001
  // has a determinant near 1e-12 and is still inverted.
  if (det == 0.0 || !std::isfinite(det)) {
    std::fill(std::begin(out.m), std::end(out.m), 0.0f);  // singular
    return out;
  }
  double k = 1.0 / det;
  double b[4][4] = {
      {a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3, -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
       a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3, -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3},
      {-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1, a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
       -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1, a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1},
      {a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0, -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
       a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0, -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0},
      {-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0, a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
       -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0, a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0}};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) out.at(row, col) = static_cast<float>(b[row][col] * k);
  return out;
}

// ---------------------------------------------------------------- colours

Color Color::Lerp(Color a, Color b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color32 Color32::FromColor(Color c) {
  auto channel = [](float v) -> uint8_t {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 1.0f) return 255;
    // lround takes halves away from zero, so 0.5 gives 127.5 and then 128. The checks above keep
    // the value within a byte.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// ---------------------------------------------------------------- text

std::string toString(Vector2 v) {
  return formatComponents({v.x, v.y});
}
// For example, (1, -0.001, 2.5) prints as "(1.00, 0.00, 2.50)".
std::string toString(Vector3 v) {
  return formatComponents({v.x, v.y, v.z});
}
std::string toString(Quaternion q) {
  return formatComponents({q.x, q.y, q.z, q.w});
}
std::string toString(Color c) {
  return formatComponents({c.r, c.g, c.b, c.a});
}

}  // namespace engine
