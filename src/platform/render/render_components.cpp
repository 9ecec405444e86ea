#include "platform/render/render_components.h"

#include "platform/content/reflect.h"

namespace engine {

Camera* Camera::main() {
  Camera* fallback = nullptr;
  for (Camera* c : FindObjectsOfType<Camera>()) {
    if (c->CompareTag("MainCamera")) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

BARRICADE_COMPONENT(MeshFilter) {
  t.field("mesh", &MeshFilter::mesh);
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

BARRICADE_COMPONENT(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("ambient", &Light::ambient);
  t.field("shadows", &Light::shadows);
}

}  // namespace engine
