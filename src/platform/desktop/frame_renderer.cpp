/*
 * Draws a frame in two stages: the scene and the UI first collect what to show, then submit it to
 * GL, the UI after the scene so that it lies on top. Both get the same shake offset, the UI in
 * pixels and the scene in normalised device coordinates. Separately, writeScreenshot() reads the
 * bound framebuffer back and stores it as a PNG.
 */
#include "platform/desktop/frame_renderer.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/device.h"
#include "platform/desktop/gl_api.h"
#include "platform/desktop/scene_renderer.h"
#include "platform/desktop/text_layout.h"
#include "platform/desktop/ui_renderer.h"
#include "platform/services/log.h"
#include "platform/services/safe_file.h"

namespace engine::desktop {

using namespace gl;
using Clock = std::chrono::steady_clock;

FrameRenderer::FrameRenderer(Engine& engine) : engine_(engine) {
  fonts_ = std::make_unique<FontLibrary>();
  scene_ = std::make_unique<SceneRenderer>();
  ui_ = std::make_unique<UiRenderer>(*fonts_);
}

FrameRenderer::~FrameRenderer() {
  // The UI renderer was built on a reference to the fonts, so it goes before them.
  ui_.reset();
  scene_.reset();
  fonts_.reset();
}

void FrameRenderer::setSize(int width, int height) {
  // Kept at 1 or more each way because draw() divides by both.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  Screen::setSize(width_, height_);
}

void FrameRenderer::shake(float seconds, float pixels) {
  shakeSeconds_ = seconds;
  shakePixels_ = pixels;
  shakeUntil_ = engine_.realtimeSinceStartup() + seconds;
}

int FrameRenderer::drawCalls() const {
  return scene_->stats().drawCalls + ui_->drawCalls();
}

void FrameRenderer::draw() {
  Vector2 offset;
  double now = engine_.realtimeSinceStartup();
  if (now < shakeUntil_ && shakeSeconds_ > 0) {
    // Falls from 1 to 0 over the shake: with 0.15 of 0.3 seconds left and 8 pixels asked for, the
    // amplitude is 8 * 0.5 = 4 pixels.
    float left = static_cast<float>(shakeUntil_ - now) / shakeSeconds_;
    float t = static_cast<float>(now) * 60.0f;
    offset = Vector2{std::sin(t * 1.9f), std::cos(t * 2.3f)} * (shakePixels_ * left);
    offset = {std::round(offset.x), std::round(offset.y)};
  }
  int frame = engine_.frameCount();
  scene_->collect(engine_, frame);
  ui_->collect(frame, offset);

  auto start = Clock::now();
  // Normalised device coordinates span 2 units across the picture, so 8 pixels of 1280 are 2 * 8 /
  // 1280 = 0.0125.
  Vector2 ndc{2.0f * offset.x / static_cast<float>(width_), 2.0f * offset.y / static_cast<float>(height_)};
  scene_->submit(width_, height_, ndc);
  ui_->submit(width_, height_);
  glSeconds_ = std::chrono::duration<double>(Clock::now() - start).count();
}

// For a window this has to run before the buffers are swapped, since the back buffer's contents
// are undefined afterwards.
bool writeScreenshot(const std::string& file, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom to top; PNG rows top to bottom. The window has no meaningful alpha.
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // With a height of 720, output row 0 takes GL row 719 and output row 719 takes GL row 0.
    const uint8_t* src = &pixels[static_cast<size_t>(height - 1 - y) * row];
    uint8_t* dst = &flipped[static_cast<size_t>(y) * row];
    for (size_t i = 0; i < row; i += 4) {
      dst[i] = src[i], dst[i + 1] = src[i + 1], dst[i + 2] = src[i + 2];
      dst[i + 3] = 255;
    }
  }
  // Encoded in memory, then written and closed with every step checked (a full disk fails at the close).
  std::vector<char> png;
  // The encoder may deliver the file in several pieces, so each call adds to the end.
  auto append = [](void* out, void* data, int size) {
    auto* bytes = static_cast<char*>(data);
    static_cast<std::vector<char>*>(out)->insert(static_cast<std::vector<char>*>(out)->end(), bytes,
                                                 bytes + size);
  };
  bool encoded =
      stbi_write_png_to_func(append, &png, width, height, 4, flipped.data(), static_cast<int>(row)) != 0;
  const std::string error =
      encoded ? writeNamedFile(file, std::string_view(png.data(), png.size())) : "the image did not encode";
  if (!error.empty()) {
    Log::error("Screenshot: cannot write " + file + ": " + error);
    return false;
  }
  Log::info("Screenshot: " + file + " (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  return true;
}

}  // namespace engine::desktop
