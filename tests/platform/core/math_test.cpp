/*
 * Pins down the conventions of the vector, quaternion, matrix, colour and scalar functions: x
 * right, y up, z forward, angles in degrees, column-major matrices and depth from -1 to 1. Many
 * tests run a table of cases, with a trace that names the failing one. Three helpers compare
 * results: vectors by component within a tolerance, rotations by what they do to the axes, and
 * angles modulo 360. Exact comparison is kept for results that must be hit precisely, such as
 * clamped ends, reached targets and zero vectors.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// Suits results of about unit size; tests with larger numbers or longer sums pass a wider
// tolerance.
constexpr float kTol = 1e-5f;

void ExpectNear(Vector3 actual, Vector3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol) << toString(actual) << " vs " << toString(expected);
  EXPECT_NEAR(actual.y, expected.y, tol) << toString(actual) << " vs " << toString(expected);
  EXPECT_NEAR(actual.z, expected.z, tol) << toString(actual) << " vs " << toString(expected);
}

// Compares what the rotations do to the basis: q and -q match, a non-unit q does not.
void ExpectSameRotation(Quaternion a, Quaternion b, float tol = 2e-5f) {
  SCOPED_TRACE(toString(a) + " vs " + toString(b));
  // A rotation is fixed by where it takes the three axes, so agreement here means agreement for
  // any vector.
  for (Vector3 v : {Vector3::right(), Vector3::up(), Vector3::forward()}) ExpectNear(a * v, b * v, tol);
}

// Angles equal modulo 360.
void ExpectSameAngle(float actual, float expected, float tol) {
  // The remainder is taken to the nearest multiple, so it lies within -180 to 180: 359.99 against
  // 0 gives -0.01, where plain subtraction would give 359.99.
  float d = std::remainder(actual - expected, 360.0f);
  EXPECT_NEAR(d, 0.0f, tol) << actual << " vs " << expected;
}

TEST(QuaternionTest, EulerRotatesVectorsInEngineFrame) {
  struct Case {
    Vector3 euler, in, out;
  };
  // For {90, 90, 0} the x turn takes forward to down, and the y turn leaves down alone. With y
  // first, forward would become right and stay there. In the last case (0, 0, 2) turns by 30
  // degrees, so y is -2 sin 30 = -1 and z is 2 cos 30 = sqrt(3).
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
      // Order Z, then X, then Y; any other order gives a different answer for these.
      {{90, 90, 0}, Vector3::forward(), Vector3::down()},
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},
      {{0, 90, 90}, Vector3::right(), Vector3::up()},
      {{30, 0, 0}, {0, 0, 2}, {0, -1, std::sqrt(3.0f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.euler));
    ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
  }
}

TEST(QuaternionTest, EulerAnglesReadsBackInZeroTo360) {
  struct Case {
    Vector3 in, out;
  };
  // At x = 90 the y and z turns share one line, so z is read as 0 and y takes what is left: 30 -
  // 20 = 10. At -90 it is 30 + 20 = 50. The -90 itself reads back as 270.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{10, 370, -10}, {10, 10, 350}},
      {{100, 0, 0}, {80, 180, 180}},  // x beyond 90 flips y and z
      {{0, 360, 0}, {0, 0, 0}},
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},    // gimbal lock: only y - z survives
      {{-90, 30, 20}, {270, 50, 0}},  // and y + z at the other pole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.in));
    Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    ExpectSameAngle(e.x, c.out.x, 1e-2f);
    ExpectSameAngle(e.y, c.out.y, 1e-2f);
    ExpectSameAngle(e.z, c.out.z, 1e-2f);
  }
}

TEST(QuaternionTest, EulerAnglesRoundTripOverAllQuadrants) {
  // 17 values on three axes give 4913 rotations. 89.99 and -89.97 sit just short of the poles,
  // where telling y from z is hardest.
  const float values[] = {-270,   -135, -90, -89.97f, -45, -1,  0,   1,  44,
                          89.99f, 90,   91,  179,     180, 225, 359, 540};
  for (float x : values) {
    for (float y : values) {
      for (float z : values) {
        Quaternion q = Quaternion::Euler(x, y, z);
        Vector3 e = q.eulerAngles();
        SCOPED_TRACE(toString(Vector3{x, y, z}) + " -> " + toString(e));
        for (float a : {e.x, e.y, e.z}) {
          EXPECT_GE(a, 0.0f);
          // 360 itself is excluded. Adding 360 to a tiny negative angle such as -1e-6 rounds to
          // exactly 360 in a float, so that result has to wrap to 0.
          EXPECT_LT(a, 360.0f);
        }
        EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f);
        // The angles may differ from the input, as {100, 0, 0} reads back as {80, 180, 180}, so
        // the rotations are compared.
        ExpectSameRotation(Quaternion::Euler(e), q);
      }
    }
  }
}

TEST(QuaternionTest, AngleAxisMatchesEuler) {
  ExpectSameRotation(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0));
  // The axis need not have unit length; a factor of 5 must not change the turn.
  ExpectSameRotation(Quaternion::AngleAxis(90, Vector3::right() * 5), Quaternion::Euler(90, 0, 0));
  ExpectSameRotation(Quaternion::AngleAxis(-45, Vector3::forward()), Quaternion::Euler(0, 0, -45));
  // A zero axis has no direction, so the result is no rotation, whatever the angle.
  ExpectSameRotation(Quaternion::AngleAxis(120, Vector3::zero()), Quaternion::identity());
  // A third of a turn about the diagonal cycles the axes.
  ExpectNear(Quaternion::AngleAxis(120, Vector3::one()) * Vector3::right(), Vector3::up());
  ExpectNear(Quaternion::AngleAxis(120, Vector3::one()) * Vector3::up(), Vector3::forward());
}

TEST(QuaternionTest, LookRotation) {
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0));
  // Forward serves as the hint here because the usual up would be parallel to the view direction.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::down(), Vector3::forward()),
                     Quaternion::Euler(90, 0, 0));
  // With right as the hint, local up must end on right, which is a turn of -90 about z.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward(), Vector3::right()),
                     Quaternion::Euler(0, 0, -90));
  // A zero direction gives identity.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());

  struct Case {
    Vector3 forward, up;
  };
  const Case cases[] = {
      {{3, 4, 5}, Vector3::up()}, {{-1, 0.2f, -7}, {0.3f, 1, 0}}, {{0, -2, 0.01f}, Vector3::up()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.forward));
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    ExpectNear(q * Vector3::forward(), c.forward.normalized());
    // Local up lies in the plane of forward and the hint, on the hint's side.
    Vector3 up = q * Vector3::up();
    // The cross product is the normal of the plane through forward and the hint, so a zero dot
    // product puts local up in that plane. The next check picks the side.
    EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(c.forward, c.up).normalized()), 0.0f, kTol);
    EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
  }
  // Up parallel to forward still yields a rotation that faces forward.
  ExpectNear(Quaternion::LookRotation(Vector3::up() * 2, Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(QuaternionTest, FromToRotationMapsFromOntoTo) {
  struct Case {
    Vector3 from, to;
  };
  // Lengths are ignored, as in {0, 0, 5} to {0, 0, 2}. For opposite vectors the cross product is
  // zero and any perpendicular axis will do, so the check is where from lands, not which rotation
  // was chosen.
  const Case cases[] = {
      {Vector3::forward(), Vector3::right()}, {{1, 2, 3}, {-4, 0.5f, 2}},     {{0, 0, 5}, {0, 0, 2}},
      {Vector3::up(), Vector3::down()},       {Vector3::right(), {-3, 0, 0}}, {{1, 1, 1}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.from) + " -> " + toString(c.to));
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    // The result must be a unit quaternion, also in the opposite case, where the axis is not given
    // by the cross product.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, kTol);
    ExpectNear(q * c.from.normalized(), c.to.normalized());
  }
  ExpectSameRotation(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()),
                     Quaternion::Euler(0, 90, 0));
  ExpectSameRotation(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(QuaternionTest, SlerpAndLerp) {
  const Quaternion id = Quaternion::identity();
  const Quaternion q90 = Quaternion::Euler(0, 90, 0);
  // Flipping all four signs keeps the rotation but puts the quaternion on the far side.
  // Interpolation that did not compare signs would take the long way round.
  const Quaternion neg90{-q90.x, -q90.y, -q90.z, -q90.w};
  for (auto interp : {&Quaternion::Slerp, &Quaternion::Lerp}) {
    ExpectSameRotation(interp(id, q90, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(interp(id, neg90, 0.5f), Quaternion::Euler(0, 45, 0));  // same rotation
    // 270 is the same turn as -90, so halfway is -45, not 135.
    ExpectSameRotation(interp(id, Quaternion::Euler(0, 270, 0), 0.5f),
                       Quaternion::Euler(0, -45, 0));  // short way
    // The fraction is clamped: 2 acts as 1, and -1 below acts as 0.
    ExpectSameRotation(interp(id, q90, 2.0f), q90);
    ExpectSameRotation(interp(id, q90, -1.0f), id);
  }
  // Slerp moves at constant angular speed; normalised lerp does not.
  ExpectSameRotation(Quaternion::Slerp(id, Quaternion::Euler(0, 160, 0), 0.25f), Quaternion::Euler(0, 40, 0));
}

TEST(QuaternionTest, AngleBetweenRotations) {
  struct Case {
    Quaternion a, b;
    float degrees;
  };
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  // The angle is the short one, so a turn of 270 counts as 90, and a quaternion and its negation
  // are 0 apart. Multiplying q by a turn of 25 on the right leaves them 25 apart, whatever q is.
  const Case cases[] = {
      {Quaternion::identity(), Quaternion::identity(), 0},
      {Quaternion::identity(), Quaternion::Euler(0, 90, 0), 90},
      {Quaternion::identity(), Quaternion::Euler(0, 270, 0), 90},
      {Quaternion::identity(), Quaternion::Euler(0, 0, 180), 180},
      {Quaternion::identity(), Quaternion::AngleAxis(30, {1, 1, 0}), 30},
      {q, {-q.x, -q.y, -q.z, -q.w}, 0},
      {q, q * Quaternion::AngleAxis(25, {0, 1, 2}), 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.a) + " / " + toString(c.b));
    EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.degrees, 1e-2f);
  }
}

TEST(QuaternionTest, InverseAndComposition) {
  const Quaternion a = Quaternion::Euler(20, -70, 135);
  const Quaternion b = Quaternion::AngleAxis(33, {1, -2, 0.5f});
  const Vector3 v{1.5f, -2, 0.25f};
  ExpectSameRotation(a * Quaternion::Inverse(a), Quaternion::identity());
  ExpectNear(Quaternion::Inverse(a) * (a * v), v);
  // In a product the right-hand rotation acts first.
  ExpectNear((a * b) * v, a * (b * v));
  // Undoing a product reverses the order: the rotation applied last is undone first.
  ExpectSameRotation(Quaternion::Inverse(a * b), Quaternion::Inverse(b) * Quaternion::Inverse(a));
}

TEST(QuaternionTest, RotateTowardsStopsAtTarget) {
  const Quaternion id = Quaternion::identity();
  const Quaternion target = Quaternion::Euler(0, 90, 0);
  ExpectSameRotation(Quaternion::RotateTowards(id, target, 30), Quaternion::Euler(0, 30, 0));
  // A step larger than the remaining 90 degrees stops on the target.
  ExpectSameRotation(Quaternion::RotateTowards(id, target, 500), target);
}

TEST(Matrix4x4Test, TrsMatchesScaleThenRotateThenTranslate) {
  const Vector3 t{3, -1, 7};
  const Quaternion r = Quaternion::Euler(25, 140, -60);
  // The scale differs per axis and has a negative part, so a wrong order of scale and rotation, or
  // a lost mirror, changes the result.
  const Vector3 s{2, 0.5f, -3};
  const Matrix4x4 m = Matrix4x4::TRS(t, r, s);
  for (Vector3 p : {Vector3{1, 2, 3}, Vector3{-4, 0, 0.5f}, Vector3::zero()}) {
    SCOPED_TRACE(toString(p));
    ExpectNear(m.MultiplyPoint3x4(p), t + r * Vector3::Scale(s, p), 1e-4f);
    ExpectNear(m.MultiplyPoint(p), t + r * Vector3::Scale(s, p), 1e-4f);
    // A direction takes no translation: for the zero vector the two point functions give t, while
    // this gives zero.
    ExpectNear(m.MultiplyVector(p), r * Vector3::Scale(s, p), 1e-4f);
  }
  // Column-major layout: translation sits in the last column.
  EXPECT_EQ(m.m[12], t.x);
  EXPECT_EQ(m.m[13], t.y);
  EXPECT_EQ(m.m[14], t.z);
}

TEST(Matrix4x4Test, InverseTimesMatrixIsIdentity) {
  Matrix4x4 general;
  // The last row here is 3, -2, 0.25, 1, not 0, 0, 0, 1, so an inverse that assumed a plain
  // transform would fail.
  const float values[16] = {2, -1, 0.5f, 3, 0, 4, 1, -2, 1, 1, -3, 0.25f, 0.5f, 0, 2, 1};
  std::copy(std::begin(values), std::end(values), general.m);
  const Matrix4x4 cases[] = {
      Matrix4x4::TRS({3, -1, 7}, Quaternion::Euler(25, 140, -60), {2, 0.5f, -3}),
      Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000),
      Matrix4x4::Ortho(-4, 6, -2, 3, 0.1f, 50),
      general,
  };
  for (const Matrix4x4& m : cases) {
    // Both orders are checked, as a true inverse works from either side.
    for (const Matrix4x4& product : {m.inverse() * m, m * m.inverse()}) {
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(product.at(row, col), row == col ? 1 : 0, 1e-4f);
      }
    }
  }
}

TEST(Matrix4x4Test, PerspectiveMapsFrustumToNdcCube) {
  const float fov = 60, aspect = 2, n = 0.5f, f = 100;
  const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
  // tan 30 is about 0.577. At the near distance of 0.5 the half height is 0.289 and, with aspect
  // 2, the half width is 0.577; that corner must land on (1, 1, -1).
  const float h = std::tan(fov * 0.5f * Mathf::Deg2Rad);  // half height at distance 1
  struct Case {
    Vector3 view, ndc;
  };
  const Case cases[] = {
      {{0, 0, n}, {0, 0, -1}},
      {{0, 0, f}, {0, 0, 1}},
      {{n * h * aspect, n * h, n}, {1, 1, -1}},
      {{-f * h * aspect, -f * h, f}, {-1, -1, 1}},
      {{f * h * aspect * 0.5f, 0, f}, {0.5f, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.view));
    // MultiplyPoint includes the divide by w, so depth is not linear: distance 2 lands near 0.51
    // and distance 3 near 0.68.
    ExpectNear(p.MultiplyPoint(c.view), c.ndc, 1e-4f);
  }
  // Depth increases with distance.
  EXPECT_LT(p.MultiplyPoint({0, 0, 2}).z, p.MultiplyPoint({0, 0, 3}).z);
}

TEST(Matrix4x4Test, OrthoMapsBoxToNdcCube) {
  const Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -2, 3, 0.1f, 50);
  ExpectNear(o.MultiplyPoint({-4, -2, 0.1f}), {-1, -1, -1});
  ExpectNear(o.MultiplyPoint({6, 3, 50}), {1, 1, 1});
  // The centre of the box: (-4 + 6) / 2 = 1, (-2 + 3) / 2 = 0.5 and (0.1 + 50) / 2 = 25.05.
  ExpectNear(o.MultiplyPoint({1, 0.5f, 25.05f}), {0, 0, 0});
}

TEST(VectorTest, Angle) {
  struct Case {
    Vector3 a, b;
    float degrees;
  };
  // A cosine rounded above 1 has no arccosine and would give NaN unless clamped. Vectors without a
  // usable direction give 0 instead of dividing by a length near zero. For 120 degrees, the dot
  // product is -1 and the lengths are 1 and 2, so the cosine is -0.5.
  const Case cases[] = {
      {Vector3::right(), Vector3::up(), 90},
      {Vector3::forward(), Vector3::back(), 180},
      {{1, 2, 3}, {2, 4, 6}, 0},
      {{0.1f, 0.7f, 0}, Vector3{0.1f, 0.7f, 0} * 2.1f, 0},  // cosine rounds to just above 1
      {{1, 0, 0}, {1, 1, 0}, 45},
      {{1, 0, 0}, {-1, std::sqrt(3.0f), 0}, 120},
      {Vector3::zero(), Vector3::up(), 0},
      {{1e-8f, 0, 0}, {0, 1e-8f, 0}, 0},  // too short to have a direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.a) + " / " + toString(c.b));
    EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.degrees, 1e-3f);
    // The same pairs in the XY plane exercise the 2D version.
    if (c.a.z == 0 && c.b.z == 0) {
      EXPECT_NEAR(Vector2::Angle({c.a.x, c.a.y}, {c.b.x, c.b.y}), c.degrees, 1e-3f);
    }
  }
  EXPECT_NEAR(Vector2::Angle({0, 1}, {1, -1}), 135, 1e-3f);
}

TEST(VectorTest, HandednessAndSignedAngles) {
  ExpectNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  ExpectNear(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
  // Positive signed angle about an axis agrees with a positive rotation about it.
  const Vector3 turned = Quaternion::Euler(0, 70, 0) * Vector3::forward();
  // The order of the arguments gives the sign: swapping them, as in the next line, turns 70 into
  // -70.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), turned, Vector3::up()), 70, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(turned, Vector3::forward(), Vector3::up()), -70, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90, 1e-3f);
}

TEST(VectorTest, NormalizedAndProjections) {
  ExpectNear(Vector3{3, 4, 0}.normalized(), {0.6f, 0.8f, 0});
  // Vectors this short become exactly zero, while 2e-5 in the next line still has a direction. The
  // cutoff must stay between those lengths.
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
  ExpectNear(Vector3{2e-5f, 0, 0}.normalized(), Vector3::right());
  EXPECT_EQ(Vector2(0, 5e-6f).normalized(), Vector2::zero());
  // The dot product is 8 and the squared length of the axis is 4, so the axis is scaled by 2.
  // ProjectOnPlane returns what remains.
  ExpectNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
  ExpectNear(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5});
  // The length is 50, so the vector shrinks to a tenth. The one after it, of length 5, is under
  // its limit and stays as it is.
  ExpectNear(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4});
  ExpectNear(Vector3::ClampMagnitude({0, 3, 4}, 10), {0, 3, 4});
}

TEST(VectorTest, MoveTowardsDoesNotOvershoot) {
  struct Case {
    Vector3 from, to;
    float step;
    Vector3 expected;
  };
  // In the third case the way is (3, 4), of length 5, so a step of 2.5 covers half: (1 + 1.5, 1 +
  // 2). The last case has no distance at all and must not divide by it.
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
      {{1, 1, 0}, {4, 5, 0}, 2.5f, {2.5f, 3, 0}},
      {{1, 1, 0}, {1, 1, 0}, 1, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.from) + " -> " + toString(c.to));
    ExpectNear(Vector3::MoveTowards(c.from, c.to, c.step), c.expected);
    // z is 0 in these cases, so the 2D version must give the same x and y.
    Vector2 v2 = Vector2::MoveTowards({c.from.x, c.from.y}, {c.to.x, c.to.y}, c.step);
    EXPECT_NEAR(v2.x, c.expected.x, kTol);
    EXPECT_NEAR(v2.y, c.expected.y, kTol);
  }
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_EQ(Mathf::MoveTowards(10, 0, 3), 7);
  EXPECT_EQ(Mathf::MoveTowards(10, 9, 3), 9);
}

TEST(MathfTest, RoundToIntRoundsHalvesToEven) {
  // Adding 0.5 and truncating would turn 0.5 into 1 and 2.5 into 3. A float can hold 1000000.5
  // exactly, so the last case is a true half and goes to the even 1000000.
  const std::pair<float, int> cases[] = {
      {0.5f, 0},  {1.5f, 2},  {2.5f, 2},    {3.5f, 4}, {-0.5f, 0},  {-1.5f, -2}, {-2.5f, -2},
      {0.49f, 0}, {0.51f, 1}, {-0.51f, -1}, {3.7f, 4}, {-3.7f, -4}, {0, 0},      {1e6f + 0.5f, 1000000}};
  for (auto [in, out] : cases) EXPECT_EQ(Mathf::RoundToInt(in), out) << in;
}

TEST(MathfTest, DeltaAngleIsShortestSignedDifference) {
  struct Case {
    float current, target, delta;
  };
  // Half a turn comes out as +180 from either side, even for 0 to -180. From -725 to 5 is 730,
  // which is two full turns and 10.
  const Case cases[] = {{0, 90, 90},   {0, 270, -90},  {0, 180, 180}, {180, 0, 180}, {0, -180, 180},
                        {350, 10, 20}, {10, 350, -20}, {0, 540, 180}, {720, 0, 0},   {-725, 5, 10}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;
  }
}

TEST(MathfTest, AngleHelpersWrapAround) {
  // The short way from 350 to 10 is +20, so halfway is 360 or 0; the helper accepts both.
  ExpectSameAngle(Mathf::LerpAngle(350, 10, 0.5f), 0, 1e-4f);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
  // A step that reaches the target returns the target as given: 10, not 370.
  EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10);
  // Repeat stays at or above zero for negative input, unlike fmod, which would give -30.
  EXPECT_NEAR(Mathf::Repeat(-30, 360), 330, 1e-4f);
  EXPECT_NEAR(Mathf::Repeat(725, 360), 5, 1e-4f);
}

TEST(MathfTest, ScalarHelpers) {
  EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4);
  EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  // A range of zero width gives 0 instead of a division by zero.
  EXPECT_EQ(Mathf::InverseLerp(2, 2, 3), 0);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
  // At 0.25 the curve 3t² - 2t³ is 0.1875 - 0.03125 = 0.15625, times the range of 10.
  EXPECT_NEAR(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f, 1e-5f);
  // Zero counts as positive.
  EXPECT_EQ(Mathf::Sign(0), 1);
  EXPECT_EQ(Mathf::Sign(-0.1f), -1);
}

TEST(MathfTest, SmoothDampEasesInWithoutOvershootAndStopsOnTheTarget) {
  // v is passed by reference and carries the speed from one call to the next, so the same variable
  // must be used for the whole motion.
  float v = 0, x = 0;
  x = Mathf::SmoothDamp(x, 1000, v, 0.25f, 0.02f);
  EXPECT_NEAR(x, 11.29f, 0.01f);  // a critically damped start: a slow first step
  for (int i = 1; i < 25; ++i) x = Mathf::SmoothDamp(x, 1000, v, 0.25f, 0.02f);
  // The first step and these 24 make 25 steps of 0.02 s. With a rate of 2 / 0.25 = 8, critical
  // damping leaves (1 + 4)e^-4, about 0.092 of the way, hence 908.
  EXPECT_NEAR(x, 908, 2);  // after 0.5 s
  for (int i = 0; i < 500; ++i) {
    x = Mathf::SmoothDamp(x, 1000, v, 0.25f, 0.02f);
    ASSERT_LE(x, 1000);
  }
  EXPECT_NEAR(x, 1000, 0.01f);
  v = 500;  // a step that would pass the target stops on it and clears the velocity
  // At a speed of 500, a step of 0.02 s would cover about 10, with only 1 left to go.
  EXPECT_EQ(Mathf::SmoothDamp(999, 1000, v, 0.25f, 0.02f), 1000);
  EXPECT_EQ(v, 0);
  v = 5;
  EXPECT_EQ(Mathf::SmoothDamp(1, 1, v, 0, 0.02f), 1);  // a zero smooth time is clamped, not a division by 0
}

TEST(MathfTest, Approximately) {
  // The sum rounds to the next float after 1, so the two values really differ.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));  // relative tolerance
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-40f));
  // Near zero a relative tolerance shrinks to nothing, so a tiny fixed floor decides: 1e-40 is
  // under it and 1e-30 is not.
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(ColorTest, Color32Conversion) {
  const Color c = Color32(255, 128, 0, 255);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_NEAR(c.g, 0.50196f, 1e-5f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 1.0f);
  // Channels are clamped to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, -0.2
  // gives 0 and 2 gives 255.
  EXPECT_EQ(Color32::FromColor({1, 0.5f, -0.2f, 2}), Color32(255, 128, 0, 255));
  // The products are 51, 191.25, 127.245 and 128.265; the nearest whole number is taken.
  EXPECT_EQ(Color32::FromColor({0.2f, 0.75f, 0.499f, 0.503f}), Color32(51, 191, 127, 128));
  // Going to float and back must return all 256 byte values unchanged, so repeated conversion does
  // not drift.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    EXPECT_EQ(Color32::FromColor(Color32(b, b, b, b)), Color32(b, b, b, b)) << v;
  }
}

TEST(ColorTest, LerpClamps) {
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3), Color::white());
}

TEST(ToStringTest, TwoDecimals) {
  EXPECT_EQ(toString(Vector3{1, 2, 3}), "(1.00, 2.00, 3.00)");
  EXPECT_EQ(toString(Vector2{-1.5f, 0.25f}), "(-1.50, 0.25)");
  EXPECT_EQ(toString(Quaternion::identity()), "(0.00, 0.00, 0.00, 1.00)");
  EXPECT_EQ(toString(Color::red()), "(1.00, 0.00, 0.00, 1.00)");
  // A small negative number that rounds to zero is printed without a minus sign.
  EXPECT_EQ(toString(Vector3{-0.001f, 2.346f, 0}), "(0.00, 2.35, 0.00)");
}

}  // namespace
}  // namespace engine
