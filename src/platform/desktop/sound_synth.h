#pragma once
// The desktop build's sounds, made at start-up rather than read from files. Mono, samples in [-1, 1].
#include <string>
#include <vector>

namespace engine::desktop {

enum class SoundKind { EngineLoop, Click, Explosion, Coin, Blip };

// Which sound a clip name stands for: "engine_idle" an engine loop, "button_click" a click, "crash" an
// explosion, "coin" a chime; anything else a short blip.
SoundKind soundForClip(const std::string& clipName);

// The engine loop repeats seamlessly: every partial is a whole number of cycles over its length, so a source
// that loops it and follows a pitch sounds like an engine revving.
std::vector<float> synthesize(SoundKind kind, int sampleRate);

}  // namespace engine::desktop
