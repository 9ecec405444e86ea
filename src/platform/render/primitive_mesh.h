#pragma once
// The unit primitives that MeshFilter names, as triangle lists shared by the renderer and the mesh
// colliders. Sizes before the transform's scale:
//   box       1 x 1 x 1, centred
//   sphere    radius 0.5
//   cylinder  radius 0.5, height 2 along Y
//   capsule   radius 0.5, height 2 along Y, caps included
//   plane     10 x 10 in XZ, facing +Y
//   quad      1 x 1 in XY, facing -Z
// Triangles wind clockwise seen from the front, as the left-handed frame expects.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

struct PrimitiveMesh {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;  // three per triangle
};

// nullptr for a name that is not a primitive.
const PrimitiveMesh* primitiveMesh(const std::string& name);

}  // namespace engine
