/*
 * Turns the names found in content into what the renderer uses, and lists the component fields by
 * the names content gives them. Shader and texture names go through plain lookups that report an
 * unknown name in their result instead of throwing. Camera lookup searches the live objects on
 * each call and keeps no state.
 */
#include "platform/render/render_components.h"

#include <algorithm>
#include <map>

#include "platform/content/reflect.h"
#include "platform/render/primitive_mesh.h"

namespace engine {

std::optional<ShaderKind> shaderKind(const std::string& name) {
  const auto& names = shaderNames();
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  // The position in shaderNames() becomes the enum value, so both lists must keep the same order:
  // index 2 is Unlit.
  return static_cast<ShaderKind>(it - names.begin());
}

TextureLayout textureLayout(const std::string& name) {
  // Metres per repeat, along u then v.
  static const std::map<std::string, Vector2> metres = {
      {"road", {12, 6}}, {"asphalt", {4, 4}}, {"grass", {16, 16}},  {"stripes", {1, 1}}, {"hazard", {1, 1}},
      {"curb", {2, 2}},  {"finish", {1, 1}},  {"concrete", {4, 4}}, {"windows", {3, 3}}, {"foliage", {2, 2}},
  };
  auto it = metres.find(name);
  // Unlisted names, "checker" among them, get the default layout with inMetres false, so they
  // follow the mesh's UVs.
  if (it == metres.end()) return {};
  return {true, it->second};
}

namespace {
std::string checkMesh(const std::string& name) {
  return primitiveMesh(name) ? std::string() : "unknown mesh \"" + name + "\"";
}
}  // namespace

// A tagged camera wins at once, wherever it comes in the search; the result is null when no camera
// is found.
Camera* Camera::main() {
  Camera* fallback = nullptr;
  for (Camera* c : FindObjectsOfType<Camera>()) {
    if (c->CompareTag("MainCamera")) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

BARRICADE_COMPONENT(MeshFilter) {
  t.field("mesh", &MeshFilter::mesh, &checkMesh);
}

BARRICADE_COMPONENT(MeshRenderer) {
  t.field("materials", &MeshRenderer::materials);
  t.field("castShadows", &MeshRenderer::castShadows);
}

BARRICADE_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("backgroundColor", &Camera::backgroundColor);
  t.field("depth", &Camera::depth);
}

BARRICADE_COMPONENT(Sky) {
  t.field("zenith", &Sky::zenith);
  t.field("horizon", &Sky::horizon);
  t.field("ground", &Sky::ground);
  t.field("sun", &Sky::sun);
  t.field("fogStart", &Sky::fogStart);
  t.field("fogEnd", &Sky::fogEnd);
  // A blend share, hence the 0 to 1 bounds.
  t.field("fogMax", &Sky::fogMax, 0.0f, 1.0f);
}

BARRICADE_COMPONENT(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("ambient", &Light::ambient);
  t.field("shadows", &Light::shadows);
}

}  // namespace engine
