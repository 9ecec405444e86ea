#include "platform/desktop/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/core/engine.h"
#include "platform/desktop/gl_program.h"
#include "platform/desktop/procedural_textures.h"
#include "platform/desktop/scene_shaders.h"
#include "platform/render/primitive_mesh.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"

namespace engine::desktop {

using namespace gl;

namespace {

// Position, normal, uv, then the directions in which u and v grow (for textures laid in metres).
constexpr int kFloatsPerVertex = 14;
constexpr GLuint kInstanceAttribute = 3;  // 4 columns of the model matrix, then 3 of the normal matrix
constexpr GLuint kTangentAttribute = 10;  // after the instance's 7
constexpr float kShadowRadius = 32.0f;    // metres around the point the camera looks at
constexpr float kShadowLead = 15.0f;      // how far ahead of the camera that point is
// The map's box moves in steps this long (a whole number of texels), so the static casters' shadows are
// drawn again only when it moved a step; the radius has 2 m to spare for that.
constexpr float kShadowStep = 4.0f;
// A static batch is cut into squares of the ground this wide, so that what is out of view is not drawn: a
// level's trees or houses under one root would otherwise all go through the vertex stage every frame.
constexpr float kBatchCell = 32.0f;
constexpr int kDrawsPerFlush = 4;  // the scene's draws are handed on to the rasteriser in runs this long
const char* const kMeshNames[] = {"box", "sphere", "cylinder", "capsule", "plane", "quad"};
constexpr int kPlane = 4;
// The ambient term, scaled by the light's ambient: bright from the sky above, dimmer from the ground below.
const Color kSky{1.25f, 1.3f, 1.4f, 1};
const Color kGround{0.62f, 0.58f, 0.54f, 1};

// Materials at least this smooth get their highlight worked out for every pixel (the car's paint, poles,
// water). Rougher ones, most of the ground and walls, would show it only as a faint broad sheen: they are
// lit per vertex, which on a flat face under the sun is exactly the same light.
constexpr float kHighlightSmoothness = 0.5f;

Matrix4x4 viewMatrix(Vector3 position, Quaternion rotation) {
  return Matrix4x4::TRS(position, rotation, Vector3::one()).inverse();
}

// The inverse transpose of the upper 3x3, column-major, for normals under non-uniform scale.
void normalMatrix(const Matrix4x4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  float det = a * A + b * B + c * C;
  float s = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // The inverse transpose is the cofactor matrix over the determinant; stored column by column.
  out[0] = A * s, out[1] = D * s, out[2] = G * s;
  out[3] = B * s, out[4] = E * s, out[5] = H * s;
  out[6] = C * s, out[7] = F * s, out[8] = I * s;
}

Vector3 lowest(Vector3 a, Vector3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 highest(Vector3 a, Vector3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// Whether a box in the world lies wholly outside the clip volume of `m` (a view projection, or the light's):
// it is then behind one of the volume's six planes.
bool outside(const Matrix4x4& m, Vector3 low, Vector3 high) {
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {1.0f, -1.0f}) {
      float a = m.at(3, 0) + side * m.at(axis, 0), b = m.at(3, 1) + side * m.at(axis, 1);
      float c = m.at(3, 2) + side * m.at(axis, 2), d = m.at(3, 3) + side * m.at(axis, 3);
      // The corner furthest along the plane's normal.
      float x = a > 0 ? high.x : low.x, y = b > 0 ? high.y : low.y, z = c > 0 ? high.z : low.z;
      if (a * x + b * y + c * z + d < 0) return true;
    }
  return false;
}

uint64_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

GLuint makeTexture(const std::string& name) {
  std::vector<uint8_t> pixels = paintTexture(name);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return tex;
}

// Per vertex, how far the surface runs for one unit of u and of v: the triangles' position change per uv
// change, averaged over the triangles that share the vertex.
std::vector<std::array<Vector3, 2>> uvDirections(const PrimitiveMesh& mesh) {
  std::vector<std::array<Vector3, 2>> out(mesh.vertices.size());
  std::vector<int> count(mesh.vertices.size(), 0);
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    Vector3 e1 = mesh.vertices[b] - mesh.vertices[a], e2 = mesh.vertices[c] - mesh.vertices[a];
    Vector2 d1 = mesh.uvs[b] - mesh.uvs[a], d2 = mesh.uvs[c] - mesh.uvs[a];
    float det = d1.x * d2.y - d2.x * d1.y;
    if (std::fabs(det) < 1e-12f) continue;
    float k = 1.0f / det;
    Vector3 du = (e1 * d2.y - e2 * d1.y) * k, dv = (e2 * d1.x - e1 * d2.x) * k;
    for (uint32_t i : {a, b, c}) {
      out[i][0] = out[i][0] + du;
      out[i][1] = out[i][1] + dv;
      ++count[i];
    }
  }
  for (size_t i = 0; i < out.size(); ++i)
    if (count[i] > 1) {
      out[i][0] = out[i][0] / static_cast<float>(count[i]);
      out[i][1] = out[i][1] / static_cast<float>(count[i]);
    }
  return out;
}

std::vector<float> flatten(const PrimitiveMesh& mesh) {
  std::vector<float> out;
  out.reserve(mesh.vertices.size() * kFloatsPerVertex);
  auto uvDir = uvDirections(mesh);
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 &p = mesh.vertices[i], &n = mesh.normals[i];
    const Vector2& uv = mesh.uvs[i];
    const Vector3 &tu = uvDir[i][0], &tv = uvDir[i][1];
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, tu.x, tu.y, tu.z, tv.x, tv.y, tv.z});
  }
  return out;
}

int meshIndex(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (name == kMeshNames[i]) return i;
  return -1;
}

// Colours are read from the material's table; a missing property falls back.
Color colorOf(const Material& m, const char* property, Color fallback) {
  auto it = m.colors().find(property);
  return it == m.colors().end() ? fallback : it->second;
}

Color mainColor(const Material& m) {
  return colorOf(m, "_Color", Color::white());
}


// A square 16-bit depth texture of `size` texels, left bound.
GLuint newDepthTexture(GLsizei size, GLint filter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  return texture;
}

// A framebuffer that draws depth alone into `texture`, left bound; 0 when the driver cannot complete it.
GLuint newDepthFramebuffer(GLuint texture) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return fbo;
  glDeleteFramebuffers(1, &fbo);
  return 0;
}

}  // namespace

SceneRenderer::SceneRenderer() {
  depth_ = std::make_unique<GlProgram>("depth", kDepthVertex, kDepthFragment);
  glGenBuffers(1, &instanceBuffer_);
  for (size_t k = 0; k < cpuMeshes_.size(); ++k) {
    cpuMeshes_[k] = primitiveMesh(kMeshNames[k]);
    uvDirections_[k] = uvDirections(*cpuMeshes_[k]);
    meshes_[k] = uploadMesh(flatten(*cpuMeshes_[k]), cpuMeshes_[k]->indices);
    for (const Vector3& v : cpuMeshes_[k]->vertices) meshRadius_[k] = std::max(meshRadius_[k], v.magnitude());
  }
  for (const std::string& name : textureNames()) textures_[name] = makeTexture(name);
  sky_ = std::make_unique<GlProgram>("sky", kSkyVertex, kSkyFragment);
  glGenVertexArrays(1, &skyVao_);

  shadowMap_ = newDepthTexture(shadowSize_, GL_LINEAR);
  // Outside the map reads its outermost texels, which casters never cover (see drawCasters): the far plane,
  // lit. Clamping to the edge is cheaper for the rasteriser than a border colour, and 16 bits of depth over
  // the light's 192 m are 3 mm, finer than the polygon offset.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  shadowFbo_ = newDepthFramebuffer(shadowMap_);
  if (!shadowFbo_) Log::warning("Renderer: no shadow map framebuffer; drawing without shadows");
  stillMap_ = newDepthTexture(shadowSize_, GL_NEAREST);
  stillFbo_ = newDepthFramebuffer(stillMap_);  // without it every caster is drawn into the shadow map each time
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  defaultMaterial_.name = "default";
  defaultMaterial_.SetColor("_Color", {0.75f, 0.75f, 0.75f, 1});
}

SceneRenderer::~SceneRenderer() {
  for (auto& [id, batch] : batches_) releaseBatch(batch);
  for (auto& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  glDeleteBuffers(1, &instanceBuffer_);
  for (auto& [name, tex] : textures_) glDeleteTextures(1, &tex);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteTextures(1, &shadowMap_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &stillMap_);
  if (stillFbo_) glDeleteFramebuffers(1, &stillFbo_);
}

SceneRenderer::GpuMesh SceneRenderer::uploadMesh(const std::vector<float>& vertices,
                                                 const std::vector<uint32_t>& indices) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = kFloatsPerVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  for (GLuint a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(kTangentAttribute + a);
    glVertexAttribPointer(kTangentAttribute + a, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>((8 + 3 * a) * sizeof(float)));
  }
  for (GLuint a = kInstanceAttribute; a < kInstanceAttribute + 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  m.indexCount = static_cast<GLsizei>(indices.size());
  glBindVertexArray(0);
  return m;
}

// ---- gathering ----

void SceneRenderer::collect(Engine& engine, int frame) {
  frame_ = frame;
  views_.clear();
  groups_.clear();
  groupIndex_.clear();
  frameInstances_.clear();
  stats_ = {};

  std::vector<Camera*> cameras = FindObjectsOfType<Camera>();
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (Camera* c : cameras) {
    const Transform& t = c->gameObject()->transform();
    View v;
    v.position = t.position();
    Quaternion r = t.rotation();
    v.forward = r * Vector3::forward();
    v.right = r * Vector3::right();
    v.up = r * Vector3::up();
    v.view = viewMatrix(v.position, r);
    v.background = c->backgroundColor;
    v.clearColor = views_.empty();
    v.fov = c->fieldOfView;
    v.nearPlane = std::max(c->nearClipPlane, 0.001f);
    v.farPlane = std::max(c->farClipPlane, v.nearPlane + 0.01f);
    views_.push_back(v);
  }

  lightShadows_ = false;
  lightDirection_ = Vector3{0.3f, -1.0f, 0.5f}.normalized();
  lightColor_ = {0.85f, 0.85f, 0.85f, 1};
  ambient_ = 0.45f;
  if (Light* light = FindObjectOfType<Light>()) {
    lightDirection_ = light->gameObject()->transform().forward().normalized();
    lightColor_ = {light->color.r * light->intensity, light->color.g * light->intensity,
                   light->color.b * light->intensity, 1};
    ambient_ = light->ambient;
    lightShadows_ = light->shadows && shadowFbo_ != 0;
  }
  hasSky_ = false;
  fog_ = {0, 0, 0};
  if (Sky* sky = FindObjectOfType<Sky>()) {
    hasSky_ = true;
    skyColors_ = {sky->zenith, sky->horizon, sky->ground, sky->sun};
    fogColor_ = sky->horizon;
    float range = std::max(sky->fogEnd - sky->fogStart, 0.01f);
    fog_ = {sky->fogStart, 1.0f / range, Mathf::Clamp01(sky->fogMax)};
  }
  if (views_.empty()) return;

  // Slot 0 is the identity, for baked static batches.
  Instance identity{};
  Matrix4x4 one = Matrix4x4::identity();
  std::memcpy(identity.model, one.m, sizeof identity.model);
  normalMatrix(one, identity.normal);
  frameInstances_.push_back(identity);

  for (GameObject* root : engine.roots()) walk(root, nullptr, Matrix4x4::identity());

  for (auto it = batches_.begin(); it != batches_.end();) {
    if (it->second.lastSeen != frame_) {
      releaseBatch(it->second);
      it = batches_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& g : groups_) {
    g.firstInstance = frameInstances_.size();
    frameInstances_.insert(frameInstances_.end(), g.instances.begin(), g.instances.end());
    stats_.instances += static_cast<int>(g.instances.size());
  }
  stats_.staticBatches = static_cast<int>(batches_.size());
}

void SceneRenderer::walk(GameObject* g, GameObject* batchRoot, const Matrix4x4& parentWorld) {
  if (!g->activeSelf() || g->destroyPending()) return;
  const Transform& t = g->transform();
  Matrix4x4 world = parentWorld * Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  bool startsBatch = !batchRoot && g->isStatic;
  if (startsBatch) {
    batchRoot = g;
    members_.clear();
    signature_ = g->instanceId();
    for (float f : world.m) signature_ = mix(signature_, floatBits(f));
  }

  auto* filter = g->GetComponent<MeshFilter>();
  auto* renderer = filter ? g->GetComponent<MeshRenderer>() : nullptr;
  int kind = filter ? meshIndex(filter->mesh) : -1;
  if (renderer && renderer->enabled() && filter->enabled() && kind >= 0) {
    MaterialRef material = renderer->sharedMaterial();
    // Floors receive shadows; drawing them into the shadow map as well would only cost time.
    bool casts = renderer->castShadows && kind != kPlane;
    if (batchRoot) {
      signature_ = mix(signature_, g->instanceId());
      signature_ = mix(signature_, static_cast<uint64_t>(kind));
      signature_ = mix(signature_, reinterpret_cast<uintptr_t>(material.get()));
      signature_ = mix(signature_, casts);
      members_.push_back({kind, material, casts, world});
    } else {
      Material* m = material ? material.get() : &defaultMaterial_;
      uint64_t key =
          mix(mix(reinterpret_cast<uintptr_t>(m), static_cast<uint64_t>(kind)), renderer->castShadows);
      auto [it, added] = groupIndex_.try_emplace(key, groups_.size());
      if (added)
        groups_.push_back(
            {kind, m, casts, {}, 0, Vector3{1e30f, 1e30f, 1e30f}, Vector3{-1e30f, -1e30f, -1e30f}});
      Group& group = groups_[it->second];
      Vector3 centre{world.at(0, 3), world.at(1, 3), world.at(2, 3)};
      float scale = std::max({world.MultiplyVector(Vector3::right()).magnitude(),
                              world.MultiplyVector(Vector3::up()).magnitude(),
                              world.MultiplyVector(Vector3::forward()).magnitude()});
      float r = meshRadius_[static_cast<size_t>(kind)] * scale;
      group.low = lowest(group.low, centre - Vector3{r, r, r});
      group.high = highest(group.high, centre + Vector3{r, r, r});
      Instance inst;
      std::memcpy(inst.model, world.m, sizeof inst.model);
      normalMatrix(world, inst.normal);
      group.instances.push_back(inst);
    }
  }

  for (Transform* child : t.children()) walk(child->gameObject(), batchRoot, world);
  if (startsBatch) finishBatch(g);
}

void SceneRenderer::finishBatch(GameObject* root) {
  StaticBatch& batch = batches_[root->instanceId()];
  batch.lastSeen = frame_;
  if (batch.root.get() == root && batch.signature == signature_) return;
  releaseBatch(batch);
  batch.root = root;
  batch.signature = signature_;
  const Vector3 origin = members_.empty() ? Vector3::zero() : members_.front().world.MultiplyPoint3x4({});
  for (const Member& m : members_) {
    Vector3 at = m.world.MultiplyPoint3x4({}) - origin;
    std::array<int, 2> cell{static_cast<int>(std::floor(at.x / kBatchCell + 0.5f)),
                            static_cast<int>(std::floor(at.z / kBatchCell + 0.5f))};
    auto part = std::find_if(batch.parts.begin(), batch.parts.end(), [&](const BatchPart& p) {
      return p.material == m.material && p.castShadows == m.castShadows && p.cell == cell;
    });
    if (part == batch.parts.end()) {
      batch.parts.push_back({m.material, m.castShadows, cell, {}, {}, {}});
      part = batch.parts.end() - 1;
    }
    const PrimitiveMesh& mesh = *cpuMeshes_[static_cast<size_t>(m.mesh)];
    const auto& uvDir = uvDirections_[static_cast<size_t>(m.mesh)];
    float nm[9];
    normalMatrix(m.world, nm);
    uint32_t base = static_cast<uint32_t>(part->pending.size() / kFloatsPerVertex);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      Vector3 p = m.world.MultiplyPoint3x4(mesh.vertices[i]);
      part->low = lowest(part->low, p);
      part->high = highest(part->high, p);
      const Vector3& v = mesh.normals[i];
      Vector3 n = Vector3{nm[0] * v.x + nm[3] * v.y + nm[6] * v.z, nm[1] * v.x + nm[4] * v.y + nm[7] * v.z,
                          nm[2] * v.x + nm[5] * v.y + nm[8] * v.z}
                      .normalized();
      // The uv directions go into the world with the vertex, so the baked face keeps its size in metres.
      Vector3 tu = m.world.MultiplyVector(uvDir[i][0]), tv = m.world.MultiplyVector(uvDir[i][1]);
      part->pending.insert(part->pending.end(), {p.x, p.y, p.z, n.x, n.y, n.z, mesh.uvs[i].x, mesh.uvs[i].y,
                                                 tu.x, tu.y, tu.z, tv.x, tv.y, tv.z});
    }
    for (uint32_t i : mesh.indices) part->pendingIndices.push_back(base + i);
  }
  members_.clear();
}

void SceneRenderer::releaseBatch(StaticBatch& batch) {
  for (auto& p : batch.parts) {
    if (p.mesh.vao) glDeleteVertexArrays(1, &p.mesh.vao);
    if (p.mesh.vbo) glDeleteBuffers(1, &p.mesh.vbo);
    if (p.mesh.ibo) glDeleteBuffers(1, &p.mesh.ibo);
  }
  batch.parts.clear();
}

void SceneRenderer::uploadBatch(StaticBatch& batch) {
  for (auto& p : batch.parts) {
    if (p.mesh.vao || p.pending.empty()) continue;
    p.mesh = uploadMesh(p.pending, p.pendingIndices);
    p.pending = {};
    p.pendingIndices = {};
  }
}

// ---- drawing ----

void SceneRenderer::bindInstances(size_t firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const GLsizei stride = sizeof(Instance);
  const size_t base = firstInstance * sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(kInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
}

GlProgram& SceneRenderer::variant(int mode, bool textured, bool shadows, bool fog, bool highlight) {
  int key = mode * 16 + (highlight ? 8 : 0) + (textured ? 4 : 0) + (shadows ? 2 : 0) + (fog ? 1 : 0);
  Variant& v = variants_[key];
  if (!v.program) {
    std::string defines = litDefines(mode, textured, shadows, fog, highlight);
    std::string vertex = defines + kLitVertex, fragment = defines + kLitFragment;
    v.program = std::make_unique<GlProgram>("lit " + std::to_string(key), vertex.c_str(), fragment.c_str());
    v.program->use();
    glUniform1i(v.program->uniform("uTexture"), 0);
    glUniform1i(v.program->uniform("uShadowMap"), 1);
    current_ = nullptr;
  }
  if (current_ != v.program.get()) {
    current_ = v.program.get();
    current_->use();
    boundMaterial_ = nullptr;
  }
  if (v.view != viewSerial_) {
    v.view = viewSerial_;
    GlProgram& p = *current_;
    glUniformMatrix4fv(p.uniform("uViewProjection"), 1, GL_FALSE, viewProjection_.m);
    glUniformMatrix4fv(p.uniform("uLight"), 1, GL_FALSE, lightMatrix_.m);
    glUniform1f(p.uniform("uNormalOffset"), 2.0f * kShadowRadius / static_cast<float>(shadowSize_));
    glUniform3f(p.uniform("uLightDirection"), lightDirection_.x, lightDirection_.y, lightDirection_.z);
    glUniform3f(p.uniform("uLightColor"), lightColor_.r, lightColor_.g, lightColor_.b);
    glUniform1f(p.uniform("uAmbient"), ambient_);
    glUniform3f(p.uniform("uSky"), kSky.r, kSky.g, kSky.b);
    glUniform3f(p.uniform("uGround"), kGround.r, kGround.g, kGround.b);
    glUniform3f(p.uniform("uCamera"), cameraPosition_.x, cameraPosition_.y, cameraPosition_.z);
    glUniform3f(p.uniform("uForward"), cameraForward_.x, cameraForward_.y, cameraForward_.z);
    glUniform3f(p.uniform("uFogColor"), fogColor_.r, fogColor_.g, fogColor_.b);
    glUniform3f(p.uniform("uFog"), fog_.x, fog_.y, fog_.z);
  }
  return *current_;
}

void SceneRenderer::setMaterial(const Material& m, bool fog, bool shadows) {
  int mode = shaderMode(m.shader);
  bool textured = mode == 3 || !m.mainTexture.empty();
  float smoothness = Mathf::Clamp01(m.smoothness);
  bool highlight = mode == 1 || (mode != 2 && smoothness >= kHighlightSmoothness);
  GlProgram& p = variant(mode, textured, shadows, fog, highlight);
  if (boundMaterial_ == &m) return;
  boundMaterial_ = &m;
  // The checker shader without a texture of its own shows the checker.
  const std::string& texture = m.mainTexture.empty() ? textureNames().front() : m.mainTexture;
  TextureLayout layout = textured ? textureLayout(texture) : TextureLayout{};
  if (textured) {
    auto it = textures_.find(texture);
    glBindTexture(GL_TEXTURE_2D, it == textures_.end() ? textures_.begin()->second : it->second);
  }
  Vector2 scale = m.mainTextureScale;
  if (layout.inMetres) scale = {scale.x / layout.metres.x, scale.y / layout.metres.y};
  glUniform1f(p.uniform("uMetric"), layout.inMetres ? 1.0f : 0.0f);
  Color c = mainColor(m);
  Color candy = colorOf(m, "_CandyColor", c);
  glUniform4f(p.uniform("uColor"), c.r, c.g, c.b, c.a);
  glUniform4f(p.uniform("uCandy"), candy.r, candy.g, candy.b, candy.a);
  // The highlight narrows and brightens with smoothness; worked out here rather than for every pixel.
  glUniform1f(p.uniform("uSpecularPower"), std::exp2(10.0f * smoothness + 1.0f));
  glUniform1f(p.uniform("uSpecularScale"), 0.04f + 0.5f * smoothness * smoothness);
  glUniform1f(p.uniform("uMetallic"), Mathf::Clamp01(m.metallic));
  glUniform4f(p.uniform("uTiling"), scale.x, scale.y, m.mainTextureOffset.x, m.mainTextureOffset.y);
}

void SceneRenderer::drawCasters(bool still, const Matrix4x4& light) {
  // A ring of one texel round the map stays clear.
  glScissor(1, 1, shadowSize_ - 2, shadowSize_ - 2);
  glEnable(GL_SCISSOR_TEST);
  if (!still)
    for (const Group& g : groups_) {
      if (g.instances.empty() || !g.castShadows || outside(light, g.low, g.high)) continue;
      const GpuMesh& mesh = meshes_[static_cast<size_t>(g.mesh)];
      glBindVertexArray(mesh.vao);
      bindInstances(g.firstInstance);
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(g.instances.size()));
      ++stats_.drawCalls;
    }
  if (still)
    for (auto& [id, batch] : batches_)
      for (const BatchPart& p : batch.parts) {
        if (!p.mesh.vao || !p.castShadows || outside(light, p.low, p.high)) continue;
        glBindVertexArray(p.mesh.vao);
        bindInstances(0);
        glDrawElementsInstanced(GL_TRIANGLES, p.mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++stats_.drawCalls;
      }
  glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::sortDraws(const View& v) {
  opaque_.clear();
  transparent_.clear();
  auto add = [&](Draw d, Vector3 low, Vector3 high) {
    if (outside(viewProjection_, low, high)) return;
    // Past the shadow map's box every pixel reads lit, so the lookup is left out.
    d.shadowed = shadowsOn_ && !outside(lightClip_, low, high);
    // The nearest and the farthest point of the bounds from the camera.
    Vector3 near{std::clamp(v.position.x, low.x, high.x), std::clamp(v.position.y, low.y, high.y),
                 std::clamp(v.position.z, low.z, high.z)};
    Vector3 far{std::max(v.position.x - low.x, high.x - v.position.x),
                std::max(v.position.y - low.y, high.y - v.position.y),
                std::max(v.position.z - low.z, high.z - v.position.z)};
    d.nearest = (near - v.position).magnitude();
    d.farthest = far.magnitude();
    (mainColor(*d.material).a < 0.999f ? transparent_ : opaque_).push_back(d);
  };
  for (const Group& g : groups_)
    if (!g.instances.empty()) add({&g, nullptr, g.material, g.castShadows}, g.low, g.high);
  for (auto& [id, batch] : batches_)
    for (const BatchPart& p : batch.parts)
      if (p.mesh.vao)
        add({nullptr, &p, p.material ? p.material.get() : &defaultMaterial_, p.castShadows}, p.low, p.high);
  // By the farthest point: a small thing near the camera goes first, the ground it stands on last.
  std::stable_sort(opaque_.begin(), opaque_.end(),
                   [](const Draw& a, const Draw& b) { return a.farthest < b.farthest; });
}

void SceneRenderer::drawList(const std::vector<Draw>& draws) {
  int sinceFlush = 0;
  for (const Draw& d : draws) {
    // Haze only for what reaches past where the fog starts; nearer, its share is nothing anyway.
    setMaterial(*d.material, fog_.z > 0 && d.farthest > fog_.x, d.shadowed);
    if (d.group) {
      const GpuMesh& mesh = meshes_[static_cast<size_t>(d.group->mesh)];
      glBindVertexArray(mesh.vao);
      bindInstances(d.group->firstInstance);
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(d.group->instances.size()));
    } else {
      glBindVertexArray(d.part->mesh.vao);
      bindInstances(0);
      glDrawElementsInstanced(GL_TRIANGLES, d.part->mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    ++stats_.drawCalls;
    // A software rasteriser starts on the draws it has been handed while this thread prepares the next ones;
    // without a flush it would wait for the whole frame. One for every draw costs more than it wins.
    if (++sinceFlush == kDrawsPerFlush) {
      glFlush();
      sinceFlush = 0;
    }
  }
}

uint64_t SceneRenderer::shadowSignature(const Matrix4x4& lightMatrix, bool moving) const {
  uint64_t h = 0x5eedull;
  for (float f : lightMatrix.m) h = mix(h, floatBits(f));
  for (const Group& g : groups_) {
    if (!moving || !g.castShadows) continue;
    h = mix(h, static_cast<uint64_t>(g.mesh));
    for (const Instance& i : g.instances)
      for (float f : i.model) h = mix(h, floatBits(f));
  }
  for (const auto& [id, batch] : batches_) {
    h = mix(mix(h, id), batch.signature);
    for (const BatchPart& p : batch.parts) h = mix(h, p.castShadows && p.mesh.vao);
  }
  return h == 0 ? 1 : h;
}

void SceneRenderer::drawSky(const View& v, float aspect) {
  // Only where the depth buffer still holds the far plane.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  sky_->use();
  current_ = sky_.get();
  float halfHeight = std::tan(v.fov * 0.5f * Mathf::Deg2Rad);
  Vector3 right = v.right * (halfHeight * aspect), up = v.up * halfHeight;
  glUniform3f(sky_->uniform("uForward"), v.forward.x, v.forward.y, v.forward.z);
  glUniform3f(sky_->uniform("uRight"), right.x, right.y, right.z);
  glUniform3f(sky_->uniform("uUp"), up.x, up.y, up.z);
  const auto& c = skyColors_;
  glUniform3f(sky_->uniform("uZenith"), c[0].r, c[0].g, c[0].b);
  glUniform3f(sky_->uniform("uHorizon"), c[1].r, c[1].g, c[1].b);
  glUniform3f(sky_->uniform("uGroundColor"), c[2].r, c[2].g, c[2].b);
  glUniform3f(sky_->uniform("uSun"), c[3].r, c[3].g, c[3].b);
  Vector3 sun = -lightDirection_;
  glUniform3f(sky_->uniform("uSunDirection"), sun.x, sun.y, sun.z);
  glBindVertexArray(skyVao_);
  glDisable(GL_CULL_FACE);  // the triangle winds counter-clockwise on screen
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glEnable(GL_CULL_FACE);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void SceneRenderer::drawShadowMap(const View& camera, Matrix4x4& lightMatrix) {
  Vector3 dir = lightDirection_;
  Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
  Quaternion rotation = Quaternion::LookRotation(dir, up);
  Matrix4x4 view = viewMatrix(Vector3::zero(), rotation);
  Vector3 focus = camera.position + camera.forward * kShadowLead;
  Vector3 c = view.MultiplyPoint3x4(focus);
  // Whole steps only (whole texels too), so the shadow edges hold still while the camera moves.
  c.x = std::round(c.x / kShadowStep) * kShadowStep;
  c.y = std::round(c.y / kShadowStep) * kShadowStep;
  c.z = std::round(c.z / kShadowStep) * kShadowStep;
  Matrix4x4 projection =
      Matrix4x4::Ortho(c.x - kShadowRadius, c.x + kShadowRadius, c.y - kShadowRadius, c.y + kShadowRadius,
                       c.z - 3 * kShadowRadius, c.z + 3 * kShadowRadius);
  lightMatrix = projection * view;

  // The map still holds this picture when neither the light's box nor any caster moved (a still camera, a
  // paused game, the menu): drawing it again would only cost the time.
  uint64_t signature = shadowSignature(lightMatrix, true);
  if (signature == shadowDrawn_) return;
  shadowDrawn_ = signature;
  glViewport(0, 0, shadowSize_, shadowSize_);
  glDepthMask(GL_TRUE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  depth_->use();
  current_ = depth_.get();
  glUniformMatrix4fv(depth_->uniform("uViewProjection"), 1, GL_FALSE, lightMatrix.m);
  glDisable(GL_CULL_FACE);  // thin quads cast from either side
  if (stillFbo_ && !batches_.empty()) {
    uint64_t still = shadowSignature(lightMatrix, false);
    if (still != stillDrawn_) {
      stillDrawn_ = still;
      glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(true, lightMatrix);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(0, 0, shadowSize_, shadowSize_, 0, 0, shadowSize_, shadowSize_, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawCasters(true, lightMatrix);
  }
  drawCasters(false, lightMatrix);
  glEnable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::submit(int width, int height, Vector2 offsetNdc) {
  current_ = nullptr;  // other renderers use programs of their own between frames
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // clockwise seen from outside, in a left-handed world
  glViewport(0, 0, width, height);
  if (views_.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  if (frameInstances_.size() > instanceCapacity_) {
    instanceCapacity_ = std::max(frameInstances_.size(), instanceCapacity_ * 2);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(frameInstances_.size() * sizeof(Instance)),
                  frameInstances_.data());
  for (auto& [id, batch] : batches_) uploadBatch(batch);

  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  Matrix4x4 shift;
  shift.at(0, 3) = offsetNdc.x;
  shift.at(1, 3) = offsetNdc.y;

  for (const View& v : views_) {
    Matrix4x4 light;
    bool shadows = lightShadows_;
    if (shadows) drawShadowMap(v, light);
    glViewport(0, 0, width, height);
    if (v.clearColor) {
      Color clear = hasSky_ ? skyColors_[1] : v.background;
      glClearColor(clear.r, clear.g, clear.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    viewProjection_ = shift * Matrix4x4::Perspective(v.fov, aspect, v.nearPlane, v.farPlane) * v.view;
    // Light clip space to the map's [0, 1] cube, so the shader samples with it directly.
    Matrix4x4 toMap =
        Matrix4x4::TRS(Vector3{0.5f, 0.5f, 0.5f}, Quaternion::identity(), Vector3{0.5f, 0.5f, 0.5f});
    lightMatrix_ = toMap * light;
    lightClip_ = light;
    cameraPosition_ = v.position;
    cameraForward_ = v.forward;
    shadowsOn_ = shadows;
    ++viewSerial_;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glActiveTexture(GL_TEXTURE0);
    boundMaterial_ = nullptr;

    sortDraws(v);
    drawList(opaque_);
    if (v.clearColor && hasSky_) drawSky(v, aspect);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawList(transparent_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

}  // namespace engine::desktop
