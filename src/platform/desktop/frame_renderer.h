#pragma once
// The frame the desktop shows: the 3D world, then the canvases over it, shaken while a vibration lasts.
// Added by its owner as the last system (its render step draws); the headless screenshot command calls draw()
// itself. The owner removes it from the engine before it goes.
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine::desktop {

class FontLibrary;
class SceneRenderer;
class UiRenderer;

class FrameRenderer final : public EngineSystem {
 public:
  explicit FrameRenderer(Engine& engine);  // needs the current GL context
  ~FrameRenderer() override;

  void render() override { draw(); }
  void draw();
  void setSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  void shake(float seconds, float pixels);
  // Seconds spent in GL calls by the last draw (the rest of it is the game's own work).
  double glSeconds() const { return glSeconds_; }
  int drawCalls() const;

 private:
  Engine& engine_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
  int width_ = 1280, height_ = 720;
  double shakeUntil_ = 0;
  float shakeSeconds_ = 0;
  float shakePixels_ = 0;
  double glSeconds_ = 0;
};

// Writes the bound framebuffer's colour (width x height from the bottom-left) as a PNG; false with a log
// line.
bool writeScreenshot(const std::string& file, int width, int height);

}  // namespace engine::desktop
