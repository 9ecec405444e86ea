/*
 * Opens an SDL window with an OpenGL 3.3 core context and answers questions about its size in
 * pixels. The constructor works in a fixed order: hints, SDL subsystems, context attributes,
 * window, context, then the GL entry points. Each failure undoes the steps before it and throws,
 * because the destructor does not run for an object whose constructor threw.
 */
#include "platform/desktop/window.h"

#include <SDL2/SDL.h>

#include <stdexcept>

#include "platform/desktop/gl_api.h"

namespace engine::desktop {

namespace {
std::string sdlError(const std::string& what) {
  return what + ": " + SDL_GetError();
}
}  // namespace

Window::Window(const WindowOptions& options) {
  // SDL picks its video driver during initialisation, so this hint has to be set before it.
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Stop signals are the runtime's (they save and exit 128+N), not a window-close event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Touches stay touches; the mouse is turned into a finger by the input backend itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(sdlError("SDL video"));

  // These attributes must be set before the window is created, since they take part in choosing
  // its pixel format.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (!window_) {
    // The message is copied first, because the cleanup calls may replace SDL's last error.
    std::string e = sdlError("window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error(e);
  }
  context_ = SDL_GL_CreateContext(window_);
  std::string missing;
  // Creating the context also makes it current, which loading the entry points relies on; without
  // a context the load is skipped.
  if (!context_ || !gl::load(missing)) {
    std::string e = context_ ? "OpenGL 3.3: no entry point " + missing : sdlError("OpenGL 3.3 core context");
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error(e);
  }
  // Frames are paced by the loop, not by the display.
  SDL_GL_SetSwapInterval(0);
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // Judged by the driver in use, not by the options, as SDL may choose one itself.
  visible_ = driver != "offscreen" && driver != "dummy";
  description_ = std::string("OpenGL ") + reinterpret_cast<const char*>(gl::glGetString(GL_VERSION)) + ", " +
                 reinterpret_cast<const char*>(gl::glGetString(GL_RENDERER)) + ", video driver " +
                 SDL_GetCurrentVideoDriver();
}

Window::~Window() {
  // Reverse order of creation. GL objects of this context must be released earlier, while it is
  // still current.
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// A window 1280 wide with a 2560 pixel drawable gives 2, so a mouse x of 100 is pixel 200. A zero
// width gives 1 instead of a division by zero.
float Window::pixelScaleX() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(w) : 1.0f;
}

float Window::pixelScaleY() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h > 0 ? static_cast<float>(drawableHeight()) / static_cast<float>(h) : 1.0f;
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace engine::desktop
