#pragma once
// Everything a desktop run holds while its window is open: the window and GL context, the frame renderer
// (added to the engine as its last system), sound, input and the device backend. Leaving puts the headless
// backends back, so the runtime can shut down after the window is gone.
#include <memory>

#include "platform/desktop/desktop_device.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/frame_renderer.h"
#include "platform/desktop/mixer_audio.h"
#include "platform/desktop/window.h"

namespace engine {
class Runtime;
}

namespace engine::desktop {

class Session {
 public:
  Session(Runtime& runtime, const WindowOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Handles the waiting window and input events; false once the window was closed.
  bool pumpEvents();

  Runtime& runtime;
  Window window;
  FrameRenderer renderer;
  MixerAudio audio;
  DesktopInput input;
  DesktopHandset handset;

 private:
  void resized();
};

}  // namespace engine::desktop
