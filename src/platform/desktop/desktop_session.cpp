/*
 * Joins the window, renderer, sound, input and handset to one runtime for as long as the session
 * lives. The constructor hands the runtime pointers to its own members and the destructor
 * withdraws them. In between, pumpEvents() passes SDL events to the input or handles them as
 * window changes.
 */
#include "platform/desktop/desktop_session.h"

#include <SDL2/SDL.h>

#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/services/log.h"

namespace engine::desktop {

Session::Session(Runtime& rt, const WindowOptions& options)
    : runtime(rt),
      window(options),
      renderer(rt.engine()),
      handset([this](float seconds, float pixels) { renderer.shake(seconds, pixels); }) {
  rt.useBackends({&audio, &handset, &renderer});
  // In the window the player closes an advert; headless it closes itself once over.
  if (auto* screen = sdk::AdScreen::of(rt.engine())) screen->setClosesItself(false);
  // Gives the renderer and input their first size without waiting for a size event.
  resized();
  Log::info("Desktop: " + std::to_string(renderer.width()) + "x" + std::to_string(renderer.height()) + ", " +
            window.description());
}

// This body runs before the members are destroyed, so the backends are replaced while the old ones
// still exist.
Session::~Session() {
  if (auto* screen = sdk::AdScreen::of(runtime.engine())) screen->setClosesItself(true);
  runtime.useBackends({});
}

void Session::resized() {
  int w = window.drawableWidth(), h = window.drawableHeight();
  renderer.setSize(w, h);
  input.setGeometry(window.pixelScaleX(), window.pixelScaleY(), w, h);
}

bool Session::pumpEvents() {
  SDL_Event e;
  bool open = true;
  // A close does not stop the loop: events queued behind it are still handled before false is
  // returned.
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      open = false;
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
      // The window losing or gaining focus is the application going to the background or coming back.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        if (auto* admob = runtime.engine().service<sdk::AdmobSdk>())
          admob->notifyAppState(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    } else {
      input.handle(e);
    }
  }
  return open;
}

}  // namespace engine::desktop
