#pragma once
// What the renderer draws: primitive meshes with shared materials, cameras and a light.
#include <optional>
#include <string>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/game_object.h"

namespace engine {

// The shaders and procedural textures the renderer has; a material naming any other is refused at load.
enum class ShaderKind { Standard, Metallic, Unlit, Checker };
const std::vector<std::string>& shaderNames();  // in ShaderKind order
std::optional<ShaderKind> shaderKind(const std::string& name);
const std::vector<std::string>& textureNames();

// "box", "sphere", "cylinder", "capsule", "plane", "quad"; sizes are the unit primitive scaled by the
// transform.
class MeshFilter : public Component {
 public:
  std::string mesh = "box";
};

class MeshRenderer : public Component {
 public:
  // Shared: changing one changes every renderer that uses it.
  MaterialRef sharedMaterial() const { return materials.empty() ? nullptr : materials.front(); }
  void setSharedMaterial(MaterialRef m) {
    if (materials.empty())
      materials.push_back(std::move(m));
    else
      materials.front() = std::move(m);
  }
  std::vector<MaterialRef> materials;
  bool castShadows = true;
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.45f, 0.62f, 0.80f, 1.0f};
  float depth = 0.0f;     // the highest-depth enabled camera draws last
  static Camera* main();  // the enabled camera tagged "MainCamera", else the first enabled one
};

class Light : public Component {
 public:
  Color color = Color::white();
  float intensity = 1.0f;
  float ambient = 0.35f;
  bool shadows = true;
};

}  // namespace engine
