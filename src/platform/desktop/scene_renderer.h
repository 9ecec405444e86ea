#pragma once
// Draws the 3D world: every enabled camera by depth, one directional light with a shadow map and a soft
// sky/ground ambient term, primitive meshes with shared materials. Objects marked static are baked into one
// vertex buffer per material and 32 m square for each static subtree (rebuilt when the subtree's members
// change); every other renderer is drawn instanced, one draw per mesh and material. Draws out of view are
// left out.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/desktop/gl_api.h"

namespace engine {
struct PrimitiveMesh;
class Engine;
class GameObject;
class Camera;
}  // namespace engine

namespace engine::desktop {

class GlProgram;

struct SceneStats {
  int drawCalls = 0;
  int instances = 0;
  int staticBatches = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();  // needs the current GL context
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Gathers what to draw this frame (no GL calls).
  void collect(Engine& engine, int frame);
  // Draws what collect gathered into the bound framebuffer; `offsetNdc` shifts the image (screen shake).
  // Clears to black when there is no camera.
  void submit(int width, int height, Vector2 offsetNdc);
  const SceneStats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
  };
  struct Instance {
    float model[16];
    float normal[9];
  };
  struct Group {
    int mesh;  // index into kMeshNames
    Material* material;
    bool castShadows;
    std::vector<Instance> instances;
    size_t firstInstance = 0;  // in the frame's instance buffer
    Vector3 low, high;         // the instances' bounds in the world
  };
  struct BatchPart {
    MaterialRef material;
    bool castShadows = true;
    std::array<int, 2> cell{};  // which square of the ground its members stand on, from the batch's first
    std::vector<float> pending;  // baked vertices waiting for upload
    std::vector<uint32_t> pendingIndices;
    GpuMesh mesh;
    Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};  // baked bounds in the world
  };
  // One draw of the frame's opaque or transparent list: a group, or a part of a static batch.
  struct Draw {
    const Group* group = nullptr;
    const BatchPart* part = nullptr;
    const Material* material = nullptr;
    bool castShadows = false;
    bool shadowed = false;  // it reaches into the shadow map's box
    float nearest = 0, farthest = 0;  // from the camera, over the bounds
  };
  struct StaticBatch {
    Ref<GameObject> root;
    uint64_t signature = 0;
    int lastSeen = 0;
    std::vector<BatchPart> parts;
  };
  struct View {
    Matrix4x4 view, projection;
    Vector3 position, forward, right, up;
    Color background;
    bool clearColor;
    float fov, nearPlane, farPlane;
  };

  struct Member {
    int mesh;
    MaterialRef material;
    bool castShadows;
    Matrix4x4 world;
  };

  void walk(GameObject* g, GameObject* batchRoot, const Matrix4x4& parentWorld);
  void finishBatch(GameObject* root);
  void uploadBatch(StaticBatch& batch);
  void releaseBatch(StaticBatch& batch);
  GpuMesh uploadMesh(const std::vector<float>& vertices, const std::vector<uint32_t>& indices);
  void bindInstances(size_t firstInstance);
  void setMaterial(const Material& m, bool fog, bool shadows);
  void drawShadowMap(const View& camera, Matrix4x4& lightMatrix);
  void drawSky(const View& v, float aspect);
  // Into the bound shadow framebuffer, with the depth program current: the static batches' casters, or the
  // others; those outside the light's box `light` are left out.
  void drawCasters(bool still, const Matrix4x4& light);
  void drawList(const std::vector<Draw>& draws);
  // Orders this view's draws: opaque ones front to back, so hidden pixels fail the depth test before they
  // are shaded.
  void sortDraws(const View& v);
  // What the shadow map would hold: the light's box and the static casters, and with `moving` the others.
  uint64_t shadowSignature(const Matrix4x4& lightMatrix, bool moving) const;

  struct Variant {
    std::unique_ptr<GlProgram> program;
    int view = -1;  // the view whose uniforms it holds
  };
  // The lit program for a material's shader, made current with this view's uniforms.
  GlProgram& variant(int mode, bool textured, bool shadows, bool fog, bool highlight);

  std::map<int, Variant> variants_;
  std::unique_ptr<GlProgram> depth_;
  GlProgram* current_ = nullptr;
  int viewSerial_ = 0;
  Matrix4x4 viewProjection_, lightMatrix_;
  Matrix4x4 lightClip_;  // the light's clip space, for what the shadow map's box holds
  Vector3 cameraPosition_, cameraForward_;
  bool shadowsOn_ = false;
  std::array<GpuMesh, 6> meshes_{};
  GLuint instanceBuffer_ = 0;
  size_t instanceCapacity_ = 0;
  std::map<std::string, GLuint> textures_;  // by texture name
  std::unique_ptr<GlProgram> sky_;
  GLuint skyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowMap_ = 0;
  // The static batches' shadows alone, copied into the shadow map before the moving casters are drawn
  // over them: a car driving past trees and houses only redraws itself.
  GLuint stillFbo_ = 0, stillMap_ = 0;
  uint64_t stillDrawn_ = 0;
  int shadowSize_ = 1024;
  Material defaultMaterial_;

  // The frame being built.
  std::vector<View> views_;
  std::unordered_map<uint64_t, size_t> groupIndex_;
  std::vector<Group> groups_;
  std::vector<Instance> frameInstances_;
  std::unordered_map<uint64_t, StaticBatch> batches_;
  std::vector<Member> members_;  // of the static subtree being walked
  std::vector<Draw> opaque_, transparent_;
  std::array<float, 6> meshRadius_{};  // of each primitive mesh around its origin
  uint64_t shadowDrawn_ = 0;           // what the shadow map holds; 0: nothing yet
  uint64_t signature_ = 0;
  std::array<const PrimitiveMesh*, 6> cpuMeshes_{};                  // kMeshNames order
  std::array<std::vector<std::array<Vector3, 2>>, 6> uvDirections_;  // per vertex, surface run per unit u, v
  int frame_ = 0;
  bool lightShadows_ = false;
  Vector3 lightDirection_{0.3f, -1.0f, 0.5f};
  Color lightColor_ = Color::white();
  float ambient_ = 0.35f;
  bool hasSky_ = false;
  std::array<Color, 4> skyColors_{};  // zenith, horizon, ground, sun
  Color fogColor_;
  Vector3 fog_;  // start, 1 / range, share at the end
  SceneStats stats_;
  const Material* boundMaterial_ = nullptr;
};

}  // namespace engine::desktop
