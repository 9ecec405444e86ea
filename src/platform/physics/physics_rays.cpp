// Ray casts through the world: the broadphase walk, and exact tests for the boxes and spheres most colliders
// are. Anything else (capsules, hulls, meshes) goes to Bullet's own ray test.
#include "platform/physics/physics_world_internal.h"

namespace engine {

namespace physics_detail {

bool rayBox(const btBoxShape& box, const btTransform& t, const btVector3& from, const btVector3& to,
            btScalar& fraction, btVector3& normal) {
  const btMatrix3x3& basis = t.getBasis();
  btVector3 o = (from - t.getOrigin()) * basis;  // into the box's frame
  btVector3 d = (to - from) * basis;
  btVector3 h = box.getHalfExtentsWithMargin();
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(o[i]) > h[i]) inside = false;
    if (d[i] == 0) {
      if (std::fabs(o[i]) > h[i]) return false;
      continue;
    }
    btScalar inv = 1 / d[i];
    btScalar near = (-h[i] - o[i]) * inv, far = (h[i] - o[i]) * inv;
    btScalar s = -1;  // the face the ray comes in through
    if (near > far) {
      std::swap(near, far);
      s = 1;
    }
    if (near > enter) {
      enter = near;
      axis = i;
      side = s;
    }
    leave = std::min(leave, far);
  }
  if (inside) {
    // Started within the box: only the skin outside its rounded core counts, and only moving inwards, as
    // with Bullet's own test; from deeper in there is no hit.
    btVector3 core = h - btVector3(box.getMargin(), box.getMargin(), box.getMargin());
    btVector3 q(std::clamp(o.x(), -core.x(), core.x()), std::clamp(o.y(), -core.y(), core.y()),
                std::clamp(o.z(), -core.z(), core.z()));
    btVector3 out = o - q;
    if (out.length2() == 0 || out.dot(d) >= 0) return false;
    fraction = 0;
    normal = basis * out.normalized();
    return true;
  }
  if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;
  fraction = enter;
  btVector3 n(0, 0, 0);
  n[axis] = side;
  normal = basis * n;
  return true;
}

bool raySphere(const btSphereShape& sphere, const btTransform& t, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal) {
  btVector3 oc = from - t.getOrigin();
  btVector3 d = to - from;
  btScalar r = sphere.getRadius();
  btScalar c = oc.length2() - r * r;
  btScalar b = oc.dot(d);
  if (c <= 0) {
    // From inside: a hit where it starts when heading inwards (Bullet's convention).
    if (oc.length2() == 0 || b >= 0) return false;
    fraction = 0;
    normal = oc.normalized();
    return true;
  }
  if (b >= 0) return false;
  btScalar a = d.length2();
  btScalar disc = b * b - a * c;
  if (disc < 0 || a == 0) return false;
  btScalar f = (-b - std::sqrt(disc)) / a;
  if (f < 0 || f > 1) return false;
  fraction = f;
  normal = (oc + d * f).normalized();
  return true;
}

namespace {

// A shape the exact tests cover; any other is left to Bullet.
bool exactRay(const btCollisionShape* shape, const btTransform& t, const btVector3& from, const btVector3& to,
              btScalar& fraction, btVector3& normal) {
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
    return rayBox(*static_cast<const btBoxShape*>(shape), t, from, to, fraction, normal);
  return raySphere(*static_cast<const btSphereShape*>(shape), t, from, to, fraction, normal);
}

bool exact(const btCollisionShape* shape) {
  int type = shape->getShapeType();
  return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
}

// A compound whose children are all exact, walked in child order as Bullet does without a child tree.
bool exactCompound(const btCollisionShape* shape) {
  if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  auto* compound = static_cast<const btCompoundShape*>(shape);
  if (compound->getDynamicAabbTree()) return false;
  for (int i = 0; i < compound->getNumChildShapes(); ++i)
    if (!exact(compound->getChildShape(i))) return false;
  return true;
}

// The broadphase's leaves along the ray, each tested as Bullet's world ray test would: same filters, same
// order, the same "closer than the closest so far" rule.
struct BroadphaseRay : btBroadphaseRayCallback {
  const btCollisionWorld& world;
  btVector3 from, to;
  btTransform fromT, toT;
  RayCallback& result;

  BroadphaseRay(const btCollisionWorld& w, const btVector3& f, const btVector3& t, RayCallback& r)
      : world(w), from(f), to(t), result(r) {
    fromT.setIdentity();
    fromT.setOrigin(f);
    toT.setIdentity();
    toT.setOrigin(t);
    btVector3 dir = (t - f).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(t - f);
  }

  void report(const btCollisionObject* o, int child, btScalar fraction, const btVector3& normal) {
    if (!(fraction < result.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child < 0 ? nullptr : &info, normal, fraction);
    result.addSingleResult(r, true);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    btScalar fraction;
    btVector3 normal;
    if (exact(shape)) {
      if (exactRay(shape, t, from, to, fraction, normal)) report(o, -1, fraction, normal);
    } else if (exactCompound(shape)) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (exactRay(compound->getChildShape(i), t * compound->getChildTransform(i), from, to, fraction,
                     normal))
          report(o, i, fraction, normal);
    } else {
      world.rayTestSingle(fromT, toT, o, shape, t, result);
    }
    return true;
  }

  // A broadphase tree walked in Bullet's order, leaving out the boxes the ray reaches only beyond the
  // closest hit so far (a hit there could not be closer). The slack keeps rounding from leaving out a leaf
  // whose hit would still count.
  void walk(const btDbvt& tree, std::vector<const btDbvtNode*>& stack) {
    if (!tree.m_root) return;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
      const btDbvtNode* node = stack.back();
      stack.pop_back();
      btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
      btScalar reach = m_lambda_max * result.m_closestHitFraction * btScalar(1.0001) + btScalar(1e-3);
      btScalar enter;
      if (!btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0, std::min(reach, m_lambda_max)))
        continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
      } else {
        process(static_cast<const btBroadphaseProxy*>(node->data));
      }
    }
  }
};

}  // namespace

void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayCallback& ray) {
  BroadphaseRay cast(world, from, to, ray);
  auto* dbvt = dynamic_cast<btDbvtBroadphase*>(world.getBroadphase());
  if (!dbvt) {
    world.getBroadphase()->rayTest(from, to, cast);
    return;
  }
  // Moving objects first, then static ones, as Bullet's own walk.
  thread_local std::vector<const btDbvtNode*> stack;
  if (stack.capacity() == 0) stack.reserve(128);  // deeper than any tree of a few thousand colliders
  cast.walk(dbvt->m_sets[0], stack);
  cast.walk(dbvt->m_sets[1], stack);
}

}  // namespace physics_detail

}  // namespace engine
