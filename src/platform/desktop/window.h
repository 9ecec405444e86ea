#pragma once
// The game window with its OpenGL 3.3 core context. Without a display SDL falls back to its offscreen
// driver, which still gives a hardware-free (llvmpipe) context, so screenshots need no X server; the game
// loop refuses to run an invisible window unless it only takes a screenshot.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine::desktop {

struct WindowOptions {
  std::string title = "Barricade";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool hidden = false;     // an offscreen surface for scripted screenshots
  bool offscreen = false;  // force SDL's offscreen driver even when a display is there
};

class Window {
 public:
  // Throws std::runtime_error naming what failed (video driver, window, context, GL entry point).
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The size in pixels of what GL draws into (differs from the window size on high-density screens).
  int drawableWidth() const;
  int drawableHeight() const;
  // Scale from window coordinates (mouse events) to drawable pixels.
  float pixelScaleX() const;
  float pixelScaleY() const;
  void swap();
  const std::string& description() const { return description_; }
  // False on SDL's offscreen or dummy driver: nothing is shown and no input comes.
  bool visible() const { return visible_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::string description_;
  bool visible_ = false;
};

}  // namespace engine::desktop
