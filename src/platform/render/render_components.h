#pragma once
// What the renderer draws: primitive meshes with shared materials, cameras and a light.
#include <optional>
#include <string>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/game_object.h"

namespace engine {

// The shaders the renderer has, in the order of shaderNames().
enum class ShaderKind { Standard, Metallic, Unlit, Checker };
std::optional<ShaderKind> shaderKind(const std::string& name);

// How a texture lies on a surface. "checker" follows the mesh's UVs: the material's tiling is the number of
// repeats across a primitive. Every other texture is laid in metres over each face, whatever the object's
// scale, so a long road and a short one show the same lane marks: one repeat covers `metres` (along the
// face's u and v) and the tiling multiplies the repeats. On a box's top face u runs along z and v along x;
// on its sides u runs up (or along z) and v along the other horizontal axis.
struct TextureLayout {
  bool inMetres = false;
  Vector2 metres{1, 1};
};
TextureLayout textureLayout(const std::string& name);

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

// The sky of a scene: the first enabled one paints the first camera's background (its horizon colour
// rising to the zenith, the ground colour below the horizon, a glow around the sun opposite the light) and
// fades what is drawn toward the horizon colour between fogStart and fogEnd metres from the camera. Without
// one a camera clears to its background colour and nothing fades.
class Sky : public Component {
 public:
  Color zenith{0.22f, 0.45f, 0.80f, 1};
  Color horizon{0.74f, 0.84f, 0.93f, 1};
  Color ground{0.46f, 0.52f, 0.44f, 1};
  Color sun{1.0f, 0.93f, 0.75f, 1};
  float fogStart = 80.0f;
  float fogEnd = 450.0f;
  float fogMax = 0.9f;  // the share of the horizon colour at fogEnd and beyond, 0..1
};

class Light : public Component {
 public:
  Color color = Color::white();
  float intensity = 1.0f;
  float ambient = 0.35f;
  bool shadows = true;
};

}  // namespace engine
