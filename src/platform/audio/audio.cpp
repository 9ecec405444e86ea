/*
 * Turns what the game asks of its sound sources into calls on the backend of the engine that owns
 * each source's object. Play, Stop and the setters reach the backend at once, while a volume or
 * pitch written straight into a field is noticed at render time, when AudioSystem compares it with
 * the value last sent. A source enters its engine's list when first enabled and leaves it when
 * destroyed. The headless backend only logs the calls it gets.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/content/reflect.h"
#include "platform/core/context.h"

namespace engine {

namespace {
// A source talks to the engine its object is in; the current one while it is not in a world yet.
Engine& engineOf(const AudioSource& s) {
  Engine* e = s.gameObject() ? s.gameObject()->engine() : nullptr;
  return e ? *e : Engine::get();
}

AudioBackend& backendOf(const AudioSource& s) {
  return engineOf(s).context().audio();
}

std::string pathOf(const AudioSource& s) {
  return s.gameObject() ? s.gameObject()->path() : std::string();
}
}  // namespace

// ---- headless backend ----

void HeadlessAudio::record(AudioCall call) {
  // With 2048 calls kept, the oldest 1024 go before the new one is added, leaving 1025. Dropping
  // half at a time keeps the shifting of the rest rare; positions in the list change when it
  // happens.
  if (calls.size() >= kKeptCalls) calls.erase(calls.begin(), calls.begin() + kKeptCalls / 2);
  calls.push_back(std::move(call));
}

void HeadlessAudio::play(AudioSource& s) {
  record({AudioCall::Kind::Play, pathOf(s), s.clip ? s.clip->name : "", s.volume, s.loop});
}
void HeadlessAudio::stop(AudioSource& s) {
  record({AudioCall::Kind::Stop, pathOf(s), "", 0, false});
}
void HeadlessAudio::playOneShot(AudioSource& s, const AudioClip& clip, float volumeScale) {
  record({AudioCall::Kind::OneShot, pathOf(s), clip.name, volumeScale, false});
}
void HeadlessAudio::setVolume(AudioSource& s, float volume) {
  record({AudioCall::Kind::Volume, pathOf(s), "", volume, false});
}
void HeadlessAudio::setPitch(AudioSource& s, float pitch) {
  record({AudioCall::Kind::Pitch, pathOf(s), "", pitch, false});
}
void HeadlessAudio::setMasterVolume(float volume) {
  record({AudioCall::Kind::MasterVolume, "", "", volume, false});
}

std::vector<AudioCall> HeadlessAudio::callsOf(AudioCall::Kind kind) const {
  std::vector<AudioCall> out;
  for (const auto& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

namespace Audio {
AudioBackend& backend() {
  return Engine::get().context().audio();
}
HeadlessAudio& headless() {
  return Engine::get().context().headlessAudio();
}
}  // namespace Audio

// ---- AudioSource ----

void AudioSource::Play() {
  if (!clip) return;
  // The play request carries the volume and pitch.
  volume = Mathf::Clamp01(volume);
  // Marking both values as sent keeps the next sync from repeating what the play request already
  // carried.
  sentVolume_ = volume;
  sentPitch_ = pitch;
  playing_ = true;
  startedAt_ = engineOf(*this).realtimeSinceStartup();
  backendOf(*this).play(*this);
}

void AudioSource::Stop() {
  // The flag is not cleared when a clip runs out, so a stop after its natural end still reaches
  // the backend, while a second stop in a row does not.
  if (!playing_) return;
  playing_ = false;
  backendOf(*this).stop(*this);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  // Direct field writes go out first, so the one-shot starts with the source's current volume and
  // pitch. The playing state is left alone: isPlaying does not count one-shots.
  syncToBackend();
  backendOf(*this).playOneShot(*this, *oneShot, volumeScale);
}

void AudioSource::setVolume(float v) {
  volume = Mathf::Clamp01(v);
  syncToBackend();
}

void AudioSource::setPitch(float p) {
  pitch = p;
  syncToBackend();
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  // A 3 second clip at pitch 2 lasts 1.5 seconds. A negative pitch counts by its size, and the
  // floor of 0.01 avoids dividing by zero.
  float rate = std::max(std::abs(pitch), 0.01f);
  return engineOf(*this).realtimeSinceStartup() - startedAt_ < clip->length / rate;
}

void AudioSource::syncToBackend() {
  volume = Mathf::Clamp01(volume);
  if (volume != sentVolume_) {
    sentVolume_ = volume;
    backendOf(*this).setVolume(*this, volume);
  }
  if (pitch != sentPitch_) {
    sentPitch_ = pitch;
    backendOf(*this).setPitch(*this, pitch);
  }
}

void AudioSource::OnEnable() {
  // Disabling does not unlist a source, so this runs once and re-enabling adds no second entry.
  // The starting values count as sent, so the next sync passes them on only if the volume has to
  // be clamped.
  if (!listed_) {
    engineOf(*this).context().audioSources.push_back(this);
    listed_ = true;
    sentVolume_ = volume;
    sentPitch_ = pitch;
  }
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  // The list holds plain pointers, so the source must leave it before it is gone.
  if (listed_) std::erase(engineOf(*this).context().audioSources, this);
  listed_ = false;
  backendOf(*this).sourceGone(*this);
}

const std::vector<AudioSource*>& AudioSource::all() {
  return Engine::get().context().audioSources;
}

// ---- AudioListener ----

float AudioListener::volume() {
  return Engine::get().context().masterVolume;
}

void AudioListener::setVolume(float volume) {
  Context& c = Engine::get().context();
  c.masterVolume = Mathf::Clamp01(volume);
  c.audio().setMasterVolume(c.masterVolume);
}

// ---- AudioSystem ----

void AudioSystem::render() {
  if (!engine()) return;
  // Disabled sources stay listed and are skipped; a field changed meanwhile still differs from the
  // sent value and goes out once the source is active again.
  for (AudioSource* s : engine()->context().audioSources)
    if (s->isActiveAndEnabled()) s->syncToBackend();
}

BARRICADE_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.method("Play", &AudioSource::Play);
  t.method("Stop", &AudioSource::Stop);
}

BARRICADE_COMPONENT(AudioListener) {}

}  // namespace engine
