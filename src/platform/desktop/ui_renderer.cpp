/*
 * Turns the UI's graphics into one stream of vertices plus a list of batches, then draws it with
 * OpenGL, using a separate shader program per shape. collect() walks the graphics in drawing
 * order, lays out labels into a cache keyed by what shapes their pixels, and appends six vertices
 * per graphic. submit() then drops idle labels, uploads the vertices and the label textures not
 * yet made, and issues one draw per batch. The two share vertices_, batches_, texts_ and frame_,
 * so a frame's collect() must come before its submit(). Positions are pixels with y up from the
 * bottom left, and the shaders write premultiplied colours.
 */
#include "platform/desktop/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "platform/desktop/gl_program.h"
#include "platform/desktop/ui_shapes.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace engine::desktop {

using namespace gl;

namespace {

// Counted in collect() frames: a label last used in frame 100 is kept through frame 160 and goes
// in frame 161.
constexpr int kTextIdleFrames = 60;  // a label image unused this long is dropped

// Maps pixels to clip space without flipping y: on a screen 1280 wide, x = 320 becomes 320 / 1280
// * 2 - 1 = -0.5, and y = 0 is the bottom edge, which is also how glViewport and glScissor count.
// The locations must match the attribute pointers set in the constructor, and the out names must
// match the in names of the fragment shader.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec4 aPositionUv;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aShapeSize;  // shape, width, height, fill
layout(location = 3) in float aRadius;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vSize;
out float vFill;
out float vRadius;
void main() {
  vUv = aPositionUv.zw;
  vColor = aColor;
  vSize = aShapeSize.yz;
  vFill = aShapeSize.w;
  vRadius = aRadius;
  gl_Position = vec4(aPositionUv.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Icons are signed distance fields in a square of [-1, 1] centred in the rectangle, y up. Each shape gets its
// own program (SHAPE is defined in front of this): a software rasteriser runs every branch of a shader, so
// one program for all shapes would evaluate every icon at every pixel.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vSize;
in float vFill;
in float vRadius;
uniform sampler2D uTexture;
out vec4 fragColor;

float box(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float roundBox(vec2 p, vec2 b, float r) { return box(p, b - vec2(r)) - r; }
// Corner radii: top right, bottom right, top left, bottom left.
float roundBox4(vec2 p, vec2 b, vec4 r) {
  r.xy = p.x > 0.0 ? r.xy : r.zw;
  r.x = p.y > 0.0 ? r.x : r.y;
  vec2 q = abs(p) - b + r.x;
  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r.x;
}
vec2 turn(vec2 p, float degrees) {
  float a = radians(degrees);
  return mat2(cos(a), -sin(a), sin(a), cos(a)) * p;
}
float circle(vec2 p, float r) { return length(p) - r; }
float segment(vec2 p, vec2 a, vec2 b, float w) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - w;
}
float triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 q0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 q1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 q2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(q0, q0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(q1, q1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(q2, q2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}
float star(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float phone(vec2 p) {
  return min(abs(roundBox(p, vec2(0.34, 0.64), 0.1)) - 0.065, circle(p - vec2(0.0, -0.5), 0.06));
}
float arrow(vec2 q) {
  float head = triangle(q, vec2(0.88, 0.0), vec2(0.05, 0.7), vec2(0.05, -0.7));
  return min(head, box(q - vec2(-0.37, 0.0), vec2(0.45, 0.2)));
}
float speaker(vec2 q) {
  float body = box(q - vec2(-0.62, 0.0), vec2(0.17, 0.26));
  float cone = max(triangle(q, vec2(-0.9, 0.0), vec2(-0.05, 0.72), vec2(-0.05, -0.72)), -0.5 - q.x);
  return min(body, cone);
}
float padlock(vec2 q) {
  float body = roundBox(q - vec2(0.0, -0.32), vec2(0.62, 0.5), 0.1);
  float arc = max(abs(length(q - vec2(0.0, 0.22)) - 0.38) - 0.11, 0.22 - q.y);
  float legs = min(segment(q, vec2(-0.38, 0.22), vec2(-0.38, 0.0), 0.11),
                   segment(q, vec2(0.38, 0.22), vec2(0.38, 0.0), 0.11));
  float hole = min(circle(q - vec2(0.0, -0.24), 0.13), box(q - vec2(0.0, -0.45), vec2(0.05, 0.17)));
  return max(min(body, min(arc, legs)), -hole);
}
float icon(int shape, vec2 q) {
  if (shape == 2) return circle(q, 0.98);
  if (shape == 3) return abs(length(q) - 0.84) - 0.13;
  if (shape == 4) {  // steering wheel
    float d = abs(length(q) - 0.8) - 0.13;
    d = min(d, circle(q, 0.24));
    d = min(d, segment(q, vec2(0.0), vec2(-0.8, 0.05), 0.09));
    d = min(d, segment(q, vec2(0.0), vec2(0.8, 0.05), 0.09));
    return min(d, segment(q, vec2(0.0), vec2(0.0, -0.8), 0.09));
  }
  if (shape == 5) return arrow(q);
  if (shape == 6) return arrow(vec2(-q.x, q.y));
  if (shape == 7) return arrow(vec2(q.y, -q.x));
  if (shape == 8) return arrow(vec2(-q.y, q.x));
  if (shape == 11) return padlock(q);
  if (shape == 12) {  // coin with a rim
    float d = circle(q, 0.94);
    return max(d, -(abs(length(q) - 0.7) - 0.045));
  }
  if (shape == 13) {
    vec2 p = q + vec2(0.12, 0.0);
    float d = speaker(p);
    for (int i = 0; i < 2; ++i) {
      float r = 0.42 + 0.32 * float(i);
      float wave = abs(length(p - vec2(-0.05, 0.0)) - r) - 0.07;
      d = min(d, max(wave, abs(p.y) * 0.9 - (p.x + 0.05)));
    }
    return d;
  }
  if (shape == 14) {
    vec2 p = q + vec2(0.12, 0.0);
    float d = speaker(p);
    d = min(d, segment(p, vec2(0.2, -0.32), vec2(0.84, 0.32), 0.08));
    return min(d, segment(p, vec2(0.2, 0.32), vec2(0.84, -0.32), 0.08));
  }
  if (shape == 15)
    return min(roundBox(q - vec2(-0.33, 0.0), vec2(0.17, 0.72), 0.05),
               roundBox(q - vec2(0.33, 0.0), vec2(0.17, 0.72), 0.05));
  if (shape == 16) return triangle(q, vec2(0.78, 0.0), vec2(-0.52, 0.78), vec2(-0.52, -0.78)) - 0.04;
  if (shape == 17) {  // cog
    float a = atan(q.y, q.x);
    float t = clamp(cos(a * 8.0) * 2.5, -1.0, 1.0) * 0.5 + 0.5;
    float d = (length(q) - (0.64 + 0.26 * t)) * 0.8;
    return max(d, -circle(q, 0.27));
  }
  if (shape == 18) {  // house
    float roof = triangle(q, vec2(0.0, 0.92), vec2(-0.92, 0.05), vec2(0.92, 0.05));
    float body = box(q - vec2(0.0, -0.4), vec2(0.62, 0.46));
    return max(min(roof, body), -box(q - vec2(0.0, -0.58), vec2(0.17, 0.3)));
  }
  if (shape == 19) {  // circular arrow
    float a = atan(q.y, q.x);
    float ring = abs(length(q) - 0.6) - 0.13;
    if (a > 0.2 && a < 1.35) ring = 1.0;
    float head = triangle(q, vec2(0.16, 0.98), vec2(0.16, 0.2), vec2(0.62, 0.62));
    return min(ring, head);
  }
  if (shape == 20) return star(q, 0.95, 0.45);
  if (shape == 21)
    return min(segment(q, vec2(-0.62, -0.62), vec2(0.62, 0.62), 0.14),
               segment(q, vec2(-0.62, 0.62), vec2(0.62, -0.62), 0.14));
  if (shape == 22)
    return min(segment(q, vec2(-0.68, 0.02), vec2(-0.22, -0.5), 0.14),
               segment(q, vec2(-0.22, -0.5), vec2(0.72, 0.58), 0.14));
  if (shape == 23)  // a gear selector's gate: an outline split in two, the gears' letters sit inside
    return min(abs(roundBox(q, vec2(0.86), 0.3)) - 0.06, box(q, vec2(0.45, 0.03)));
  if (shape == 24) {  // D
    float outer = roundBox4(q, vec2(0.52, 0.78), vec4(0.5, 0.5, 0.04, 0.04));
    float inner = roundBox4(q - vec2(0.04, 0.0), vec2(0.24, 0.52), vec4(0.26, 0.26, 0.0, 0.0));
    return max(outer, -inner);
  }
  if (shape == 25) {  // R
    float stem = box(q - vec2(-0.4, 0.0), vec2(0.13, 0.78));
    float outer = roundBox4(q - vec2(-0.04, 0.34), vec2(0.49, 0.44), vec4(0.4, 0.4, 0.0, 0.0));
    float inner = roundBox4(q - vec2(-0.08, 0.34), vec2(0.2, 0.19), vec4(0.18, 0.18, 0.0, 0.0));
    float leg = segment(q, vec2(-0.02, 0.0), vec2(0.46, -0.72), 0.13);
    return min(min(stem, max(outer, -inner)), leg);
  }
  if (shape == 26) {  // a phone tipped to one side, with arcs for the motion
    float d = phone(turn(q, -20.0));
    return min(d, max(abs(length(q) - 0.9) - 0.05, abs(q.y) - 0.32));
  }
  if (shape == 27) {  // a phone with buzz lines
    vec2 side = vec2(abs(q.x), q.y);
    float d = phone(q);
    d = min(d, segment(side, vec2(0.55, 0.32), vec2(0.72, 0.11), 0.05));
    d = min(d, segment(side, vec2(0.72, 0.11), vec2(0.55, -0.11), 0.05));
    return min(d, segment(side, vec2(0.55, -0.11), vec2(0.72, -0.32), 0.05));
  }
  if (shape == 28) {  // a level tile with a padlock cut out of its lower right corner
    float tile = roundBox(q, vec2(0.96), 0.28);
    const float k = 0.3;
    return max(tile, -(padlock((q - vec2(0.6, -0.58)) / k) * k - 0.05));
  }
  if (shape == 29) {  // a car from the side
    vec2 w = vec2(abs(q.x + 0.02), q.y);
    float body = roundBox(q - vec2(0.0, -0.14), vec2(0.94, 0.22), 0.12);
    float cabin = roundBox4(q - vec2(-0.06, 0.2), vec2(0.52, 0.22), vec4(0.22, 0.0, 0.3, 0.0));
    float windows = min(roundBox(q - vec2(-0.27, 0.22), vec2(0.2, 0.12), 0.05),
                        roundBox(q - vec2(0.17, 0.22), vec2(0.17, 0.12), 0.05));
    float d = max(min(body, cabin), -windows);
    d = max(d, -circle(w - vec2(0.56, -0.36), 0.29));
    return min(d, circle(w - vec2(0.56, -0.36), 0.21));
  }
  if (shape == 30) {  // a gift box with a ribbon and a bow
    float parcel = min(box(q - vec2(0.0, -0.34), vec2(0.7, 0.48)), box(q - vec2(0.0, 0.28), vec2(0.82, 0.14)));
    parcel = max(parcel, -box(q, vec2(0.15, 1.0)));
    parcel = max(parcel, -box(q - vec2(0.0, 0.08), vec2(1.0, 0.04)));
    float ribbon = box(q - vec2(0.0, -0.1), vec2(0.07, 0.72));
    vec2 b = vec2(abs(q.x), q.y);
    float bow = abs(length((b - vec2(0.24, 0.62)) * vec2(1.0, 1.5)) - 0.18) - 0.06;
    return min(min(parcel, ribbon), bow);
  }
  if (shape == 31) {  // a shopping cart
    float basket = roundBox(q - vec2(0.12, 0.14), vec2(0.6, 0.32), 0.06);
    basket = max(basket, -box(vec2(abs(q.x - 0.12), q.y - 0.14) - vec2(0.2, 0.0), vec2(0.045, 0.2)));
    float frame = min(segment(q, vec2(-0.94, 0.62), vec2(-0.62, 0.62), 0.07),
                      segment(q, vec2(-0.62, 0.62), vec2(-0.46, -0.3), 0.07));
    frame = min(frame, segment(q, vec2(-0.46, -0.3), vec2(0.72, -0.3), 0.07));
    float wheels = min(circle(q - vec2(-0.3, -0.62), 0.14), circle(q - vec2(0.56, -0.62), 0.14));
    return min(min(basket, frame), wheels);
  }
  if (shape == 32) return roundBox(abs(q) - vec2(0.46), vec2(0.36), 0.1);  // four tiles
  if (shape == 33) {  // a shield with a tick
    float upper = roundBox4(q - vec2(0.0, 0.38), vec2(0.72, 0.5), vec4(0.14, 0.0, 0.14, 0.0));
    float lower = triangle(q, vec2(-0.72, -0.08), vec2(0.72, -0.08), vec2(0.0, -0.96));
    float tick = min(segment(q, vec2(-0.32, 0.12), vec2(-0.08, -0.14), 0.09),
                     segment(q, vec2(-0.08, -0.14), vec2(0.36, 0.4), 0.09));
    return max(min(upper, lower), -tick);
  }
  if (shape == 34) {  // a paint roller
    float head = roundBox(q - vec2(-0.08, 0.58), vec2(0.72, 0.22), 0.1);
    float arm = min(segment(q, vec2(0.64, 0.58), vec2(0.88, 0.58), 0.06),
                    segment(q, vec2(0.88, 0.58), vec2(0.88, 0.12), 0.06));
    arm = min(arm, min(segment(q, vec2(0.88, 0.12), vec2(0.0, 0.0), 0.06),
                       segment(q, vec2(0.0, 0.0), vec2(0.0, -0.32), 0.07)));
    float grip = roundBox(q - vec2(0.0, -0.64), vec2(0.14, 0.32), 0.08);
    return min(min(head, arm), grip);
  }
  return box(q, vec2(1.0));
}

// Distance to the shape's edge in pixels, negative inside.
float distancePx(float extent) {
#if SHAPE == 9 || SHAPE == 10
  // Pedals fill their rectangle, ribbed across: the accelerator with five ribs, the brake with three.
  vec2 p = (vUv - 0.5) * vSize;
  vec2 hs = vSize * 0.5;
  float d = roundBox(p, hs * vec2(0.92, 0.96), extent * 0.28);
  const int count = SHAPE == 9 ? 5 : 3;
  float spacing = (SHAPE == 9 ? 0.15 : 0.22) * vSize.y;
  float ribs = 1e9;
  for (int i = 0; i < count; ++i) {
    float y = (float(i) - float(count - 1) * 0.5) * spacing;
    ribs = min(ribs, box(p - vec2(0.0, y), vec2(hs.x * 0.6, max(vSize.y * 0.018, 1.5))));
  }
  return max(d, -ribs);
#else
  vec2 q = (vUv - 0.5) * vSize / extent;
  return icon(SHAPE, q) * extent;
#endif
}

void main() {
#if SHAPE == 100
  fragColor = texture(uTexture, vUv) * vColor.a;
#else
  if (vUv.x > vFill) discard;
  float coverage = 1.0;
#if SHAPE == 1
  vec2 p = (vUv - 0.5) * vSize;
  coverage = clamp(0.5 - roundBox(p, vSize * 0.5, vRadius), 0.0, 1.0);
#elif SHAPE != 0
  {
    // Icons get a soft dark rim so that they read on light backgrounds and on each other.
    float extent = max(min(vSize.x, vSize.y) * 0.5, 1.0);
    float d = distancePx(extent);
    float a = vColor.a * clamp(0.5 - d, 0.0, 1.0);
    float rim = vColor.a * 0.4 * (1.0 - smoothstep(0.0, max(extent * 0.08, 2.0), d));
    float alpha = a + rim * (1.0 - a);
    if (alpha <= 0.0) discard;
    fragColor = vec4(vColor.rgb * a, alpha);
    return;
  }
#endif
  float a = vColor.a * coverage;
  if (a <= 0.0) discard;
  fragColor = vec4(vColor.rgb * a, a);
#endif
}
)";

// Builds the cache key from all that collect() hands to layoutText() apart from the fonts, so a
// change in any of it leads to a new image. Sizes are rounded to a tenth of a pixel, so widths of
// 100.01 and 100.04 both read 100.0 and share one image.
std::string textKey(const std::vector<Text::Run>& runs, TextAnchor alignment, float w, float h, float ppu) {
  std::string key;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d|%.1f|%.1f|%.4f|", static_cast<int>(alignment), w, h, ppu);
  key += buf;
  for (const auto& r : runs) {
    // The run colours belong in the key because they are part of the label's pixels; the quad
    // itself only adds an alpha.
    Color32 c = Color32::FromColor(r.color);
    std::snprintf(buf, sizeof buf, "%u,%u,%u,%u,%d,%d,%d:", c.r, c.g, c.b, c.a, r.bold, r.italic, r.size);
    key += buf;
    key += r.text;
    // A control character marks where a run's text ends, so that the text can't easily be confused
    // with the numbers of the next run.
    key += '\x1f';
  }
  return key;
}

}  // namespace

// Records the vertex layout once in the vertex array; submit() then only has to bind it. The
// buffer gets its storage later, in the first submit() that has something to draw.
UiRenderer::UiRenderer(FontLibrary& fonts) : fonts_(fonts) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // The vertex array has to be bound before the attribute calls, since it is what stores them.
  // Each pointer call also captures the buffer bound at that moment, so the buffer is bound first
  // too.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A vertex is 13 floats, 52 bytes. The four attributes start at floats 0, 4, 8 and 12; the third
  // one reads shape, width, height and fill together, so those fields must stay adjacent and in
  // this order.
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, radius)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  // Bound for batches without a label. Their shader variants take the colour from the vertices and
  // don't sample it.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The map lookup creates an empty slot for a new shape, and the program is built into it, so each
// shape costs a compile only in the first frame that shows it. Programs stay until the renderer is
// destroyed, so the returned reference holds through later calls.
GlProgram& UiRenderer::program(int shape) {
  auto& slot = programs_[shape];
  if (!slot) {
    // GLSL wants #version ahead of all other code, so the version and the SHAPE define are put in
    // front of the body, which has neither. SHAPE picks the branch at compile time: 0 is a plain
    // rectangle, 1 a rounded one, 9 and 10 the ribbed pedals, 100 a label, and other numbers go to
    // icon().
    std::string fragment = "#version 330 core\n#define SHAPE " + std::to_string(shape) + "\n" + kUiFragment;
    slot = std::make_unique<GlProgram>("ui shape " + std::to_string(shape), kUiVertex, fragment.c_str());
    // glUniform calls act on the program in use, so use() comes first. The sampler value stays
    // with the program, so setting it once is enough; unit 0 matches the glActiveTexture call in
    // submit().
    slot->use();
    glUniform1i(slot->uniform("uTexture"), 0);
  }
  return *slot;
}

// The deletes need the GL context, so the renderer has to be destroyed while that is still
// current. A label that was collected but not yet submitted has texture 0 and nothing to delete.
UiRenderer::~UiRenderer() {
  for (auto& [key, t] : texts_)
    if (t.texture) glDeleteTextures(1, &t.texture);
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

// Appends one rectangle as two triangles and counts it in the last batch, opening a new batch when
// the state differs. Reads clipped_ and clip_, which collect() must have set for this graphic
// beforehand. A non-empty textKey marks a label.
void UiRenderer::quad(const Vector2 c[4], const Color& color, float shape, Vector2 sizePx, float fill,
                      float radius, const std::string& textKey) {
  // Corners counter-clockwise from bottom-left; texture rows run top to bottom.
  const Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Shapes use coordinates that grow upwards with the corners, so the icons' y points up in the
  // shader. Fill also relies on this: pixels whose x coordinate is above the fill are discarded,
  // so 0.25 leaves the left quarter.
  const Vector2 shapeUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  bool textured = !textKey.empty();
  int shapeId = static_cast<int>(shape);
  // Only the last batch is a candidate, since joining an earlier one would change what is painted
  // over what: rectangle, rectangle, icon, rectangle gives three batches. The clip rectangles are
  // compared only while clipping is on, because clip_ means nothing otherwise.
  if (batches_.empty() || batches_.back().text != textKey || batches_.back().shape != shapeId ||
      batches_.back().clipped != clipped_ || (clipped_ && !(batches_.back().clip == clip_)))
    batches_.push_back({textKey, shapeId, vertices_.size(), 0, clipped_, clip_});
  // Two triangles that share the diagonal from bottom left to top right; shared corners are
  // repeated because there is no index buffer.
  for (int i : {0, 1, 2, 0, 2, 3}) {
    Vector2 t = textured ? uv[i] : shapeUv[i];
    // Shape, size, fill and radius are the same at all six vertices, so interpolation leaves them
    // constant over the quad.
    vertices_.push_back({c[i].x, c[i].y, t.x, t.y, color.r, color.g, color.b, color.a, shape, sizePx.x,
                         sizePx.y, fill, radius});
  }
  // Must match the six vertices pushed above, as submit() draws the range from first to first +
  // count.
  batches_.back().count += 6;
}

// Rebuilds the whole vertex and batch lists each frame; only the label cache and the names of
// reported sprites carry over. The frame number is kept for submit(), which measures label age
// against it.
void UiRenderer::collect(int frame, Vector2 offset) {
  frame_ = frame;
  vertices_.clear();
  batches_.clear();
  graphics_ = 0;

  for (Graphic* g : UI::graphicsInDrawOrder()) {
    GameObject* object = g->gameObject();
    // An alpha this low is about a quarter of one step in an 8-bit channel (0.001 * 255 = 0.255),
    // so skipping the graphic loses nothing visible.
    float alpha = g->color.a * CanvasGroup::combinedAlpha(object);
    if (alpha <= 0.001f) continue;
    RectFrame f = RectTransform::frameOf(object);
    const Rect& r = f.local;
    // A mirrored rectangle has a negative scale, but the shader, the layout and the radius need a
    // positive size: 200 units at a scale of -1.5 are 300 pixels. The mirroring itself comes in
    // through toScreen().
    float sx = std::fabs(f.scale.x), sy = std::fabs(f.scale.y);
    Vector2 sizePx{r.width * sx, r.height * sy};
    // Besides saving invisible quads, this drops rectangles with a zero scale, which the divisions
    // by sx and sy further down rely on.
    if (sizePx.x < 0.5f || sizePx.y < 0.5f) continue;
    // The result and the rectangle go into members because quad() reads them when it decides on a
    // batch.
    clipped_ = RectMask2D::clipOf(object, clip_);
    if (clipped_) {
      // An empty clip hides the graphic entirely, so it makes no quad and no batch.
      if (clip_.width <= 0 || clip_.height <= 0) continue;
      // The clip has to move by the same offset as the corners, or the mask would cut in the wrong
      // place.
      clip_.x += offset.x;
      clip_.y += offset.y;
    }

    if (auto* text = dynamic_cast<Text*>(g)) {
      auto runs = text->runs();
      if (runs.empty()) continue;
      // The label is laid out at its final pixel size, with the vertical scale as pixels per unit,
      // so a change of scale makes a new image instead of stretching the old one.
      std::string key = textKey(runs, text->alignment, sizePx.x, sizePx.y, sy);
      // One lookup either finds the image or makes an empty entry to fill. Labels with equal keys
      // share the entry and, later, its texture.
      auto [it, added] = texts_.try_emplace(key);
      CachedText& cached = it->second;
      if (added) cached.image = layoutText(fonts_, runs, text->alignment, sizePx.x, sizePx.y, sy);
      // Set before the check for an empty image, so an empty result stays cached too and is not
      // laid out again each frame.
      cached.lastUsed = frame;
      const TextImage& img = cached.image;
      if (img.width <= 0 || img.height <= 0) continue;
      Vector2 corners[4];
      // The quick path adds the image's width and height straight to a screen position, which is
      // right only without rotation or mirroring; other labels take the path through toScreen().
      if (std::fabs(Mathf::DeltaAngle(f.angle, 0)) < 0.01f && f.scale.x > 0 && f.scale.y > 0) {
        // Unrotated labels sit on whole pixels so the glyphs stay sharp.
        Vector2 bl = f.toScreen({r.x, r.y}) + Vector2{img.x, img.y} + offset;
        // With the corner on a whole pixel and the quad exactly as large as the image, one texel
        // falls on one pixel. A corner at 100.4 moves to 100; left there, linear filtering would
        // blur the glyphs.
        bl = {std::round(bl.x), std::round(bl.y)};
        float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
        corners[0] = bl, corners[1] = bl + Vector2{w, 0}, corners[2] = bl + Vector2{w, h},
        corners[3] = bl + Vector2{0, h};
      } else {
        // The image is measured in pixels but toScreen() takes the rectangle's own units, so the
        // scale is divided out first: an image 120 pixels wide at a scale of 1.5 spans 80 units,
        // and toScreen() brings it back to 120.
        float x0 = r.x + img.x / sx, y0 = r.y + img.y / sy;
        float x1 = x0 + static_cast<float>(img.width) / sx, y1 = y0 + static_cast<float>(img.height) / sy;
        corners[0] = f.toScreen({x0, y0}) + offset, corners[1] = f.toScreen({x1, y0}) + offset;
        corners[2] = f.toScreen({x1, y1}) + offset, corners[3] = f.toScreen({x0, y1}) + offset;
      }
      // The label shader ignores the vertex rgb and multiplies all four texture channels by the
      // alpha, which fits the premultiplied blending.
      quad(corners, {1, 1, 1, alpha}, static_cast<float>(UiShape::Text), sizePx, 1, 0, key);
      ++graphics_;
      continue;
    }

    float fill = 1.0f;
    UiShape shape = UiShape::Rect;
    if (auto* image = dynamic_cast<Image*>(g)) {
      fill = Mathf::Clamp01(image->fillAmount);
      // With nothing filled the shader would discard practically the whole quad, so it is not
      // queued at all.
      if (fill <= 0) continue;
      // An image without a sprite, like a graphic that is no Image at all, keeps the plain
      // rectangle chosen above.
      if (image->sprite) {
        if (const SpriteLook* look = findSprite(image->sprite->name)) {
          alpha *= look->opacity;
          shape = shapeOf(look->picture);
        } else {
          shape = UiShape::Rounded;
          // insert() reports true only for a name not yet in the set, so a missing picture is
          // logged once per renderer instead of every frame.
          if (reportedSprites_.insert(image->sprite->name).second)
            Log::info("Renderer: no picture for the sprite \"" + image->sprite->name +
                      "\"; it is drawn as a rounded rectangle");
        }
      }
    }
    // Counter-clockwise from the bottom left, as quad() expects. Each corner is transformed on its
    // own, so rotation and mirroring need no special case here.
    Vector2 corners[4] = {f.toScreen({r.x, r.y}) + offset, f.toScreen({r.x + r.width, r.y}) + offset,
                          f.toScreen({r.x + r.width, r.y + r.height}) + offset,
                          f.toScreen({r.x, r.y + r.height}) + offset};
    // A quarter of the shorter side, capped at 16 units times the vertical scale: at scale 1, a
    // 200 by 40 pixel rectangle gets 10 and a 200 by 100 one gets 16. Only the rounded rectangle's
    // shader variant uses it.
    float radius = std::min(std::min(sizePx.x, sizePx.y) * 0.25f, 16.0f * sy);
    Color c = g->color;
    c.a = alpha;
    // A button that can't be pressed is drawn washed out, as the player expects of a disabled button.
    if (const Button* button = object->GetComponent<Button>(); button && !button->IsInteractable()) {
      // Squeezes each channel into 0.3 to 0.75 (white becomes 0.75, black 0.3) and keeps 60% of
      // the alpha. Labels don't come this far, so a disabled button's text keeps its colours.
      c = {c.r * 0.45f + 0.3f, c.g * 0.45f + 0.3f, c.b * 0.45f + 0.3f, c.a * 0.6f};
    }
    quad(corners, c, static_cast<float>(shape), sizePx, fill, radius, "");
    ++graphics_;
  }
}

// Draws what the last collect() queued and takes the framebuffer size in pixels. It sets the GL
// state it needs itself, so it can follow any other pass.
void UiRenderer::submit(int width, int height) {
  drawCalls_ = 0;
  // Runs before the early return below, so that old labels are freed even when the UI shows
  // nothing. Labels used in this frame have an age of 0 and can't be dropped while a batch still
  // names them.
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kTextIdleFrames) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  if (vertices_.empty()) return;
  // The UI relies on drawing order alone, so depth is neither tested nor written. Culling is off
  // because a mirrored rectangle reverses the winding of its triangles.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
  glViewport(0, 0, width, height);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The capacity counts vertices and at least doubles, which keeps reallocations rare: from 600, a
  // need of 700 gives 1200 and a need of 1500 gives 1500. The null pointer reserves storage
  // without filling it; the upload follows.
  if (vertices_.size() > capacity_) {
    capacity_ = std::max(vertices_.size(), capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                  vertices_.data());
  glActiveTexture(GL_TEXTURE0);
  // Batches go out in the order they were queued, which is what puts later graphics on top.
  for (const Batch& b : batches_) {
    GLuint texture = white_;
    if (!b.text.empty()) {
      auto it = texts_.find(b.text);
      if (it == texts_.end()) continue;
      CachedText& t = it->second;
      // The texture is made the first time a label is drawn, because collect() makes no GL calls;
      // later frames reuse it.
      if (!t.texture) {
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // RGBA rows are always a multiple of four bytes, so this alignment reads them without
        // padding, whatever value other code has left set.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.image.width, t.image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.image.pixels.data());
        // Only level 0 is uploaded, and GL's default minification filter wants mipmaps, so without
        // this line the texture would be incomplete and would not show the label.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // GL repeats textures by default, so filtering at a label's border would mix in pixels
        // from the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // GL has its own copy now, so the memory is released. The width and height stay, because
        // collect() still checks them and sizes the quad by them.
        t.image.pixels = {};
      }
      texture = t.texture;
    }
    GlProgram& p = program(b.shape);
    p.use();
    // Uniforms belong to one program, so the screen size is set for whichever program this batch
    // uses.
    glUniform2f(p.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glBindTexture(GL_TEXTURE_2D, texture);
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      // Rounds outwards so that partly covered pixels stay visible: x = 10.4 with a width of 20.2
      // ends at 30.6 and gives pixels 10 to 31, a width of 21. No flip is needed, as glScissor
      // also counts y from the bottom.
      auto x0 = static_cast<GLint>(std::floor(b.clip.x)), y0 = static_cast<GLint>(std::floor(b.clip.y));
      auto x1 = static_cast<GLint>(std::ceil(b.clip.x + b.clip.width));
      auto y1 = static_cast<GLint>(std::ceil(b.clip.y + b.clip.height));
      glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    // Switched off at once, so that a following batch without a clip is not cut.
    if (b.clipped) glDisable(GL_SCISSOR_TEST);
    ++drawCalls_;
  }
  // Depth writes must come back on, since the mask also applies to glClear and the next depth
  // clear would otherwise do nothing. Depth testing and culling stay off, so later drawing that
  // needs them has to enable them.
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace engine::desktop
