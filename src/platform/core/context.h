#pragma once
// What one engine holds for the static facades (Input, Screen, Application, Audio, Handheld, the UI
// queries): the input frame, the screen and platform, the canvases, the audio sources and master volume,
// the backends in use and the fingers scripts hold down. Each Engine owns one; two engines share nothing.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/device.h"

namespace engine {

class AudioBackend;
class AudioSource;
class Canvas;
class EngineSystem;
class HeadlessAudio;
struct InputFrame;

// State a module above the core keeps per engine: the module makes it on first use, the context frees it.
template <class T>
class ModuleSlot {
 public:
  ModuleSlot() = default;
  ModuleSlot(const ModuleSlot&) = delete;
  ModuleSlot& operator=(const ModuleSlot&) = delete;
  ~ModuleSlot() {
    if (value_) free_(value_);
  }
  T* get() const { return value_; }
  // Takes `value`, which `free` deletes; called once, by the module that knows T.
  T& keep(T* value, void (*free)(T*)) {
    value_ = value;
    free_ = free;
    return *value;
  }

 private:
  T* value_ = nullptr;
  void (*free_)(T*) = nullptr;
};

// The screen the UI lays out for, and what the platform reports.
struct ScreenState {
  int width = 1920;
  int height = 1080;
  // Pixels a notch or rounded corners take off each edge; the safe area is the rest.
  int safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
  // Pixels the banner adverts shown at the bottom and top edges take, measured from the safe area's edge.
  float bannerBottom = 0, bannerTop = 0;

  Rect full() const { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }
  Rect safeArea() const { return inset(full(), safeLeft, safeTop, safeRight, safeBottom); }
  Rect clearArea() const { return inset(safeArea(), 0, bannerTop, 0, bannerBottom); }

  // `r` less the given strips; never negative: strips wider than it meet at its middle.
  static Rect inset(Rect r, float left, float top, float right, float bottom) {
    float x0 = r.x + (left > 0 ? left : 0), x1 = r.x + r.width - (right > 0 ? right : 0);
    float y0 = r.y + (bottom > 0 ? bottom : 0), y1 = r.y + r.height - (top > 0 ? top : 0);
    if (x1 < x0) x0 = x1 = (x0 + x1) * 0.5f;
    if (y1 < y0) y0 = y1 = (y0 + y1) * 0.5f;
    return {x0, y0, x1 - x0, y1 - y0};
  }
  RuntimePlatform platform = RuntimePlatform::Desktop;
  int targetFrameRate = -1;  // as fast as the platform allows
};

// A finger a script command holds down on a UI object until its release.
struct HeldFinger {
  int finger = 0;
  Vector2 position;
};

// The backends a run uses; a null one is the engine's own headless backend. The renderer, if any, is the
// frame loop's last system.
struct Backends {
  AudioBackend* audio = nullptr;
  DeviceBackend* device = nullptr;
  EngineSystem* renderer = nullptr;
};

class Context {
 public:
  InputFrame& input();  // made by the input module (input.cpp)
  ScreenState screen;
  std::vector<Canvas*> canvases;  // every awake canvas, in order of waking
  std::vector<AudioSource*> audioSources;
  float masterVolume = 1.0f;
  std::map<std::string, HeldFinger> heldFingers;  // by the name of the object pressed

  AudioBackend& audio();  // this and headlessAudio() are the audio module's (audio.cpp)
  DeviceBackend& device() { return backends_.device ? *backends_.device : headlessDevice_; }
  const Backends& backends() const { return backends_; }
  // Runtime::useBackends is the one caller in a run; it also adds the renderer to the frame loop.
  void setBackends(const Backends& backends) { backends_ = backends; }
  HeadlessAudio& headlessAudio();
  HeadlessDevice& headlessDevice() { return headlessDevice_; }

 private:
  Backends backends_;
  ModuleSlot<InputFrame> input_;
  ModuleSlot<HeadlessAudio> headlessAudio_;
  HeadlessDevice headlessDevice_;
};

}  // namespace engine
