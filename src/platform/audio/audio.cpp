#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/content/reflect.h"
#include "platform/core/runtime.h"

namespace engine {

namespace {
HeadlessAudio headlessAudio;
AudioBackend* currentBackend = nullptr;
float masterVolume = 1.0f;

std::vector<AudioSource*>& sources() {
  static std::vector<AudioSource*> list;
  return list;
}

std::string pathOf(const AudioSource& s) {
  return s.gameObject() ? s.gameObject()->path() : std::string();
}

double now() {
  Engine* e = Engine::current();
  return e ? e->realtimeSinceStartup() : 0.0;
}
}  // namespace

// ---- headless backend ----

void HeadlessAudio::play(AudioSource& s) {
  calls.push_back({AudioCall::Kind::Play, pathOf(s), s.clip ? s.clip->name : "", s.volume, s.loop});
}
void HeadlessAudio::stop(AudioSource& s) {
  calls.push_back({AudioCall::Kind::Stop, pathOf(s), "", 0, false});
}
void HeadlessAudio::playOneShot(AudioSource& s, const AudioClip& clip, float volumeScale) {
  calls.push_back({AudioCall::Kind::OneShot, pathOf(s), clip.name, volumeScale, false});
}
void HeadlessAudio::setVolume(AudioSource& s, float volume) {
  calls.push_back({AudioCall::Kind::Volume, pathOf(s), "", volume, false});
}
void HeadlessAudio::setPitch(AudioSource& s, float pitch) {
  calls.push_back({AudioCall::Kind::Pitch, pathOf(s), "", pitch, false});
}
void HeadlessAudio::setMasterVolume(float volume) {
  calls.push_back({AudioCall::Kind::MasterVolume, "", "", volume, false});
}

std::vector<AudioCall> HeadlessAudio::callsOf(AudioCall::Kind kind) const {
  std::vector<AudioCall> out;
  for (const auto& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

namespace Audio {
void setBackend(AudioBackend* backend) {
  currentBackend = backend;
}
AudioBackend& backend() {
  if (currentBackend) return *currentBackend;
  if (Engine* e = Engine::current())
    if (auto* b = e->service<AudioBackend>()) return *b;
  return headlessAudio;
}
HeadlessAudio& headless() {
  return headlessAudio;
}
}  // namespace Audio

// ---- AudioSource ----

void AudioSource::Play() {
  if (!clip) return;
  // The play request carries the volume and pitch.
  volume = Mathf::Clamp01(volume);
  sentVolume_ = volume;
  sentPitch_ = pitch;
  playing_ = true;
  startedAt_ = now();
  Audio::backend().play(*this);
}

void AudioSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  Audio::backend().stop(*this);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  syncToBackend();
  Audio::backend().playOneShot(*this, *oneShot, volumeScale);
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
  float rate = std::max(std::abs(pitch), 0.01f);
  return now() - startedAt_ < clip->length / rate;
}

void AudioSource::syncToBackend() {
  volume = Mathf::Clamp01(volume);
  if (volume != sentVolume_) {
    sentVolume_ = volume;
    Audio::backend().setVolume(*this, volume);
  }
  if (pitch != sentPitch_) {
    sentPitch_ = pitch;
    Audio::backend().setPitch(*this, pitch);
  }
}

void AudioSource::OnEnable() {
  if (!listed_) {
    sources().push_back(this);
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
  if (listed_) std::erase(sources(), this);
  listed_ = false;
  Audio::backend().sourceGone(*this);
}

const std::vector<AudioSource*>& AudioSource::all() {
  return sources();
}

// ---- AudioListener ----

float AudioListener::volume() {
  return masterVolume;
}

void AudioListener::setVolume(float volume) {
  masterVolume = Mathf::Clamp01(volume);
  Audio::backend().setMasterVolume(masterVolume);
}

void AudioListener::reset() {
  masterVolume = 1.0f;
}

// ---- AudioSystem ----

AudioSystem::~AudioSystem() {
  if (Engine* e = Engine::current()) e->removeSystem(this);
}

void AudioSystem::render() {
  for (AudioSource* s : sources())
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

BARRICADE_RUNTIME_SYSTEM(audio, 90, [] {
  AudioListener::reset();
  return std::make_unique<AudioSystem>();
}());

}  // namespace engine
