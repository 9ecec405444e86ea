// The exact ray tests for boxes and spheres against Bullet's own ray test of the same shape.
#include <gtest/gtest.h>

#include "platform/physics/physics_world_internal.h"

namespace engine {
namespace {

// A segment from one point to another. The name appears in the trace of a failed check.
struct Ray {
  const char* name;
  btVector3 from, to;
};

struct Placed {
  const char* name;
  btTransform t;
};

// The fraction is the hit's place along the segment, from 0 at its start to 1 at its end. The
// normal means something only when hit is true.
struct Found {
  bool hit = false;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
};

// Gives the reference answer by wrapping the shape in a temporary collision object and asking
// Bullet for that object alone. The ray is passed as two transforms without rotation, since only
// their origins matter.
Found bullet(const btCollisionShape& shape, const btTransform& t, const Ray& r) {
  btCollisionObject o;
  // The setter takes a non-const pointer, hence the cast; the object lives only for this call.
  o.setCollisionShape(const_cast<btCollisionShape*>(&shape));
  o.setWorldTransform(t);
  RayCallback cb(r.from, r.to);
  btTransform from(btQuaternion::getIdentity(), r.from), to(btQuaternion::getIdentity(), r.to);
  btCollisionWorld::rayTestSingle(from, to, &o, &shape, t, cb);
  Found f;
  f.hit = cb.hasHit();
  if (f.hit) {
    f.fraction = cb.m_closestHitFraction;
    f.normal = cb.m_hitNormalWorld.normalized();
  }
  return f;
}

// Runs each ray at three placings through both Bullet and the exact test. The tolerance applies to
// the fraction, so it is relative to the ray's length, not a distance. The facing value is the
// smallest accepted cosine between the two normals; the default allows about 0.8 degrees.
template <class Shape, class Exact>
void compare(const Shape& shape, const std::vector<Ray>& rays, Exact exact, btScalar tolerance,
             btScalar facing = 1 - 1e-4f) {
  // The plain placing tests the shape's own geometry, the other two its transform. The skewed axis
  // mixes all three coordinates, so a swapped or inverted rotation would show.
  std::vector<Placed> placings = {
      {"plain", btTransform::getIdentity()},
      {"moved", btTransform(btQuaternion::getIdentity(), btVector3(3, -2, 1))},
      {"turned", btTransform(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 0.7f), btVector3(0.5f, 1, -2))},
  };
  for (const Placed& p : placings) {
    for (const Ray& r : rays) {
      // The rays are written for the shape at the origin; carry them along with it.
      Ray moved{r.name, p.t * r.from, p.t * r.to};
      Found want = bullet(shape, p.t, moved);
      Found got;
      got.hit = exact(shape, p.t, moved.from, moved.to, got.fraction, got.normal);
      SCOPED_TRACE(std::string(p.name) + ", " + r.name);
      // A disagreement about the hit ends this call of compare(), as the fraction and normal could
      // not be compared.
      ASSERT_EQ(got.hit, want.hit);
      if (!want.hit) continue;
      EXPECT_NEAR(got.fraction, want.fraction, tolerance);
      EXPECT_GE(got.normal.dot(want.normal), facing);
    }
  }
}

// A 2 x 1 x 0.5 box, margin 0.04 (as colliders build them).
TEST(PhysicsRays, BoxMatchesBulletsRayTest) {
  // Bullet takes half extents, so the top face is at y = 0.5. The first ray falls from 3 to -3 and
  // meets it at 2.5 / 6, a fraction of about 0.417.
  btBoxShape box(btVector3(1, 0.5f, 0.25f));
  box.setMargin(0.04f);
  // The skin is the outer 0.04 of the box: y = 0.48 lies between the inner core, which ends at
  // 0.46, and the face at 0.5. Those starts, and the one on the face, test rays that begin where
  // Bullet's margin applies.
  std::vector<Ray> rays = {
      {"top face, straight down", {0.3f, 3, 0.1f}, {0.3f, -3, 0.1f}},
      {"top face, slanted", {-2, 2, 0.2f}, {0.5f, -1, -0.1f}},
      {"side face", {5, 0.1f, 0}, {-5, 0.1f, 0}},
      {"far side face", {-5, -0.2f, 0.1f}, {5, -0.2f, 0.1f}},
      {"front face, slanted", {0.2f, 0.3f, 4}, {-0.4f, -0.1f, -1}},
      {"bottom face", {0.9f, -2, -0.2f}, {0.9f, 2, -0.2f}},
      {"stops short", {0.3f, 3, 0.1f}, {0.3f, 0.6f, 0.1f}},
      {"misses beside", {1.2f, 3, 0}, {1.2f, -3, 0}},
      {"misses, slanted", {-3, 2, 0}, {3, 1.2f, 0}},
      {"parallel to a face, outside", {-4, 0.6f, 0}, {4, 0.6f, 0}},
      {"parallel to a face, through", {-4, 0.45f, 0}, {4, 0.45f, 0}},
      {"points away", {0, 2, 0}, {0, 5, 0}},
      {"from deep inside", {0, 0, 0}, {0, 3, 0}},
      {"from inside, down", {0.2f, 0.1f, 0}, {0.2f, -3, 0}},
      {"from the skin, inwards", {0.3f, 0.48f, 0.1f}, {0.3f, -1, 0.1f}},
      {"from the skin, outwards", {0.3f, 0.48f, 0.1f}, {0.3f, 2, 0.1f}},
      {"starts on the face", {0.3f, 0.5f, 0.1f}, {0.3f, -1, 0.1f}},
  };
  compare(box, rays, rayBox, 1e-4f);
}

// Edges and corners: Bullet rounds them by the margin, the exact test keeps them sharp, as the box-box
// contacts do. A ray that clips the rounding can differ by at most the margin's reach, and its normal is that
// of a face meeting there.
TEST(PhysicsRays, BoxEdgesStayWithinTheMargin) {
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  box.setMargin(0.04f);
  std::vector<Ray> rays = {
      {"edge, diagonal", {2, 2, 0.1f}, {-1, -1, 0.1f}},
      {"corner, diagonal", {2, 2, 2}, {-1, -1, -1}},
      {"near an edge, down", {0.49f, 2, 0}, {0.49f, -2, 0}},
  };
  // At the corner Bullet's rounded normal can point along the diagonal, whose cosine with a face
  // normal is 0.577; at an edge it is 0.707. The limit of 0.5 accepts both.
  compare(box, rays, rayBox, 0.04f, 0.5f);
}

TEST(PhysicsRays, SphereMatchesBulletsRayTest) {
  // For the ray off the middle, 0.4 and 0.3 leave a height of sqrt(0.5625 - 0.25), about 0.559, so
  // it hits at (2 - 0.559) / 4, a fraction of about 0.36.
  btSphereShape sphere(0.75f);
  std::vector<Ray> rays = {
      {"through the middle", {0, 3, 0}, {0, -3, 0}},
      {"off the middle", {0.4f, 2, -0.3f}, {0.4f, -2, -0.3f}},
      {"slanted", {-2, 1.5f, 0.5f}, {2, -1, 0}},
      {"stops short", {0, 3, 0}, {0, 0.8f, 0}},
      {"misses", {0.8f, 3, 0}, {0.8f, -3, 0}},
      {"points away", {0, 2, 0}, {0, 5, 0}},
      {"from inside, inwards", {0.3f, 0.2f, 0}, {-1, -1, 0}},
      {"from inside, outwards", {0.3f, 0.2f, 0}, {2, 1, 0}},
  };
  compare(sphere, rays, raySphere, 1e-3f);
}

// The world's cast finds what Bullet's world ray test finds: the same object, part, fraction and normal, with
// the skipped body and triggers left out, through compounds, and meshes left to Bullet.
TEST(PhysicsRays, WorldCastMatchesBulletsWorldRayTest) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);

  btBoxShape ground(btVector3(50, 1, 50)), cube(btVector3(0.5f, 0.5f, 0.5f)), plank(btVector3(1, 0.1f, 0.3f));
  btSphereShape ball(0.4f);
  btCompoundShape car(false);
  // The order of adding sets the child index that a hit reports: 0 for the plank, 1 for the cube,
  // 2 for the ball.
  car.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)), &plank);
  car.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.6f, 0.6f, 0)), &cube);
  car.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.8f, 0.5f, 0.1f)), &ball);
  btTriangleMesh triangles;
  triangles.addTriangle({-1, 0, -1}, {1, 0, -1}, {0, 0.8f, 1});
  btBvhTriangleMeshShape ramp(&triangles, true);

  struct Thing {
    btCollisionShape* shape;
    btTransform t;
    int flags;
  };
  // The order matters to the skip loop below, which uses indices 0 to 2: the ground, the first
  // cube and the car. The fourth entry has no contact response and so acts as the trigger.
  std::vector<Thing> things = {
      {&ground, btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)), 0},
      {&cube, btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), 0.5f), btVector3(2, 0.6f, 0)), 0},
      {&car, btTransform(btQuaternion(btVector3(0, 1, 0), 0.8f), btVector3(-2, 0.5f, 1)), 0},
      {&cube, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, -2)),
       btCollisionObject::CF_NO_CONTACT_RESPONSE},
      {&ball, btTransform(btQuaternion::getIdentity(), btVector3(1, 1.2f, 2)), 0},
      {&ramp, btTransform(btQuaternion::getIdentity(), btVector3(-1, 0.01f, -3)), 0},
  };
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const Thing& th : things) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(th.shape);
    o->setWorldTransform(th.t);
    o->setCollisionFlags(th.flags);
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
  }
  world.updateAabbs();

  int hits = 0, parts = 0, edges = 0;
  // A skip of -1 leaves nothing out. Four skip values, two trigger settings and a grid of 15 x 15
  // make 1800 rays.
  for (int skip = -1; skip < 3; ++skip) {
    for (bool triggers : {false, true}) {
      for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < 15; ++j) {
          // Starts lie on a grid from -4 to 3.7 at height 3, and each ray drops by 5. One that
          // reaches the ground at y = 0 has a fraction of 0.6. The small slants vary with i and j
          // so that the rays are not all parallel.
          btVector3 from(-4 + i * 0.55f, 3, -4 + j * 0.55f);
          btVector3 to = from + btVector3(0.3f * (j % 4) - 0.5f, -5, 0.2f * (i % 3) - 0.2f);
          // Each cast records its closest hit in its callback, so both need a fresh one with the
          // same filter settings.
          RayCallback want(from, to), got(from, to);
          for (RayCallback* cb : {&want, &got}) {
            cb->skip = skip < 0 ? nullptr : objects[static_cast<size_t>(skip)].get();
            cb->hitTriggers = triggers;
          }
          world.rayTest(from, to, want);
          castRay(world, from, to, got);
          SCOPED_TRACE(testing::Message()
                       << "ray " << i << "," << j << " skip " << skip << " triggers " << triggers);
          ASSERT_EQ(got.hasHit(), want.hasHit());
          if (!want.hasHit()) continue;
          ++hits;
          EXPECT_EQ(got.m_collisionObject, want.m_collisionObject);
          EXPECT_EQ(got.childIndex, want.childIndex);
          if (want.childIndex >= 0) ++parts;
          // The rays are about 5 long, so this allows a distance of roughly 0.01.
          EXPECT_NEAR(got.m_closestHitFraction, want.m_closestHitFraction, 2e-3f);
          // Bullet rounds box edges by the margin; a ray meeting such a rounding gets the face's normal.
          btScalar facing = got.m_hitNormalWorld.normalized().dot(want.m_hitNormalWorld.normalized());
          EXPECT_GT(facing, 0.9f);
          if (facing < 1 - 1e-3f) ++edges;
        }
      }
    }
  }
  // These totals keep the test from passing on rays that miss everything or pass by the compound's
  // parts.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(parts, 20);
  // Fewer than one hit in 50 may have a differing normal: with 1500 hits, 29 pass and 30 fail.
  EXPECT_LT(edges * 50, hits);
}

}  // namespace
}  // namespace engine
