#pragma once
// Draws the canvases over the 3D view, back to front in the UI's drawing order: images as rectangles,
// rounded rectangles or procedural icons (ui_shapes.h), text labels as textures laid out by text_layout.h.
// Every graphic's colour alpha is multiplied by its canvas groups' alpha; rotation and scale come from the
// rectangle's frame. Consecutive quads that share a texture go out in one draw.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/desktop/gl_api.h"
#include "platform/desktop/text_layout.h"

namespace engine::desktop {

class GlProgram;

class UiRenderer {
 public:
  explicit UiRenderer(FontLibrary& fonts);  // needs the current GL context
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Lays out this frame's quads and any new text images (no GL calls). `offset` shifts everything, pixels.
  void collect(int frame, Vector2 offset);
  // Uploads new text images and draws over what is in the bound framebuffer.
  void submit(int width, int height);
  int drawCalls() const { return drawCalls_; }
  int graphics() const { return graphics_; }

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float shape, width, height, fill, radius;
  };
  struct Batch {
    std::string text;  // the text cache key, empty for untextured quads
    int shape;
    size_t first, count;
    bool clipped = false;
    Rect clip;  // screen pixels, while clipped
  };
  struct CachedText {
    TextImage image;
    GLuint texture = 0;
    int lastUsed = 0;
  };

  void quad(const Vector2 corners[4], const Color& color, float shape, Vector2 sizePx, float fill,
            float radius, const std::string& textKey);

  GlProgram& program(int shape);  // compiled on first use

  FontLibrary& fonts_;
  std::map<int, std::unique_ptr<GlProgram>> programs_;
  GLuint vao_ = 0, vbo_ = 0, white_ = 0;
  size_t capacity_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::unordered_map<std::string, CachedText> texts_;
  std::set<std::string> reportedSprites_;
  int frame_ = 0;
  int drawCalls_ = 0;
  int graphics_ = 0;
  // The mask clip of the graphic being collected.
  bool clipped_ = false;
  Rect clip_;
};

}  // namespace engine::desktop
