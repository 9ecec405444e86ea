/*
 * Generates the unit primitives in code and looks them up by name. Each shape function adds
 * vertices with normals and UVs to a Builder, then joins them by index; the Builder settles the
 * winding from the normals, so shapes need only list corners in order around a face. The first
 * lookup builds the whole table, and later ones return pointers into that same constant map, so
 * callers share the meshes and must not free them.
 */
#include "platform/render/primitive_mesh.h"

#include <map>
#include <memory>

namespace engine {

namespace {

class Builder {
 public:
  // Grows the three arrays together, so one index addresses the position, normal and UV of a
  // vertex.
  uint32_t vertex(Vector3 p, Vector3 n, Vector2 uv) {
    mesh.vertices.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  // Winds the triangle so that it faces along its vertex normals; drops triangles without area.
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& v = mesh.vertices;
    Vector3 cross = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    // The cross product is twice the triangle's area in length, so this compares a squared length.
    // At a sphere's poles a ring shrinks to a point, and one triangle of each quad there is
    // dropped here.
    if (cross.sqrMagnitude() < 1e-14f) return;
    Vector3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Swapping two corners reverses the cross product. Summing the three normals gives a usable
    // facing on curved surfaces too, where no single normal matches the flat triangle.
    if (Vector3::Dot(cross, n) < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // Splits along the a-c diagonal, so the corners must go round the edge, in either direction.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  PrimitiveMesh mesh;
};

constexpr int kSegments = 24;
constexpr int kRings = 16;

PrimitiveMesh box() {
  Builder b;
  // Each row holds a face's normal, then the directions in which its u and v grow. For the top
  // face the first corner is (-0.5, 0.5, -0.5). Faces share no vertices, which keeps each normal
  // flat: 24 vertices for 8 corners.
  const Vector3 axes[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& f : axes) {
    Vector3 n = f[0], u = f[1] * 0.5f, v = f[2] * 0.5f, c = n * 0.5f;
    uint32_t i0 = b.vertex(c - u - v, n, {0, 0});
    uint32_t i1 = b.vertex(c + u - v, n, {1, 0});
    uint32_t i2 = b.vertex(c + u + v, n, {1, 1});
    uint32_t i3 = b.vertex(c - u + v, n, {0, 1});
    b.quad(i0, i1, i2, i3);
  }
  return b.mesh;
}

// A sphere of radius 0.5 whose upper half is raised by `stretch` and lower half lowered by it.
PrimitiveMesh roundShape(float stretch) {
  Builder b;
  std::vector<std::vector<uint32_t>> rings;
  for (int r = 0; r <= kRings; ++r) {
    float lat = Mathf::PI * (static_cast<float>(r) / kRings - 0.5f);  // -pi/2 .. pi/2
    std::vector<uint32_t> ring;
    // The last column repeats the first position with u = 1 instead of 0; sharing one vertex would
    // squeeze the whole texture backwards into the final segment.
    for (int s = 0; s <= kSegments; ++s) {
      float lon = 2.0f * Mathf::PI * static_cast<float>(s) / kSegments;
      Vector3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
      Vector3 p = n * 0.5f;
      // Whole-number comparison picks out the equator exactly: rings 0 to 7 go down, 9 to 16 go
      // up, and ring 8 stays at height 0.
      p.y += r * 2 < kRings ? -stretch : (r * 2 > kRings ? stretch : 0.0f);
      ring.push_back(b.vertex(p, n, {static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings}));
    }
    rings.push_back(std::move(ring));
    // The equator of a capsule is doubled so that its straight side is part of the mesh.
    if (stretch > 0 && r * 2 == kRings) {
      std::vector<uint32_t> upper;
      for (int s = 0; s <= kSegments; ++s) {
        uint32_t i = rings.back()[static_cast<size_t>(s)];
        Vector3 p = b.mesh.vertices[i];
        // The existing ring becomes the lower edge of the wall and its copy the upper one. With
        // stretch 0.5 the wall spans -0.5 to 0.5, and the caps add 0.5 at each end for a height of
        // 2. Both edges keep v = 0.5.
        b.mesh.vertices[i].y = -stretch;
        upper.push_back(b.vertex({p.x, stretch, p.z}, b.mesh.normals[i], b.mesh.uvs[i]));
      }
      rings.push_back(std::move(upper));
    }
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (size_t s = 0; s < static_cast<size_t>(kSegments); ++s)
      b.quad(rings[r][s], rings[r][s + 1], rings[r + 1][s + 1], rings[r + 1][s]);
  return b.mesh;
}

PrimitiveMesh cylinder() {
  Builder b;
  // Rim points are stored twice, with outward normals for the side and vertical ones for the caps,
  // so the edge shades as a hard corner.
  std::vector<uint32_t> bottom, top, capBottom, capTop;
  for (int s = 0; s <= kSegments; ++s) {
    float lon = 2.0f * Mathf::PI * static_cast<float>(s) / kSegments;
    Vector3 n{std::sin(lon), 0, std::cos(lon)};
    float u = static_cast<float>(s) / kSegments;
    bottom.push_back(b.vertex({n.x * 0.5f, -1, n.z * 0.5f}, n, {u, 0}));
    top.push_back(b.vertex({n.x * 0.5f, 1, n.z * 0.5f}, n, {u, 1}));
    capBottom.push_back(
        b.vertex({n.x * 0.5f, -1, n.z * 0.5f}, {0, -1, 0}, {0.5f + n.x * 0.5f, 0.5f + n.z * 0.5f}));
    capTop.push_back(
        b.vertex({n.x * 0.5f, 1, n.z * 0.5f}, {0, 1, 0}, {0.5f + n.x * 0.5f, 0.5f + n.z * 0.5f}));
  }
  uint32_t cb = b.vertex({0, -1, 0}, {0, -1, 0}, {0.5f, 0.5f});
  uint32_t ct = b.vertex({0, 1, 0}, {0, 1, 0}, {0.5f, 0.5f});
  for (size_t s = 0; s < static_cast<size_t>(kSegments); ++s) {
    b.quad(bottom[s], bottom[s + 1], top[s + 1], top[s]);
    b.triangle(cb, capBottom[s], capBottom[s + 1]);
    b.triangle(ct, capTop[s], capTop[s + 1]);
  }
  return b.mesh;
}

PrimitiveMesh plane() {
  Builder b;
  constexpr int n = 10;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      b.vertex({x - 5.0f, 0, z - 5.0f}, {0, 1, 0}, {static_cast<float>(x) / n, static_cast<float>(z) / n});
  // Matches the order of the loops above, x fastest: with 11 vertices to a row, at(3, 2) is 2 * 11
  // + 3 = 25.
  auto at = [](int x, int z) { return static_cast<uint32_t>(z * (n + 1) + x); };
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) b.quad(at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1));
  return b.mesh;
}

PrimitiveMesh quadMesh() {
  Builder b;
  Vector3 n{0, 0, -1};
  uint32_t i0 = b.vertex({-0.5f, -0.5f, 0}, n, {0, 0});
  uint32_t i1 = b.vertex({0.5f, -0.5f, 0}, n, {1, 0});
  uint32_t i2 = b.vertex({0.5f, 0.5f, 0}, n, {1, 1});
  uint32_t i3 = b.vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.quad(i0, i1, i2, i3);
  return b.mesh;
}

}  // namespace

const PrimitiveMesh* primitiveMesh(const std::string& name) {
  static const std::map<std::string, PrimitiveMesh> meshes = {
      {"box", box()},           {"sphere", roundShape(0.0f)}, {"capsule", roundShape(0.5f)},
      {"cylinder", cylinder()}, {"plane", plane()},           {"quad", quadMesh()},
  };
  auto it = meshes.find(name);
  return it == meshes.end() ? nullptr : &it->second;
}

}  // namespace engine
