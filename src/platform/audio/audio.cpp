/*
 * Turns what the game asks of its sound sources into calls on one audio backend, and provides a
 * backend that only writes those calls down. A source remembers the volume and pitch it last sent
 * and forwards a value only when it differs, either at once through a setter or at the next
 * render, which walks the engine's list of sources. Sources join that list when first enabled and
 * leave it when destroyed. The master volume is kept in the engine's context, and zero is sent in
 * its place when the game is suspended.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstring>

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

// The object's path ("Level/Car/Engine"), written into `out`, whose room is kept.
void writePath(const GameObject& g, std::string& out) {
  if (const GameObject* parent = g.parent()) {
    writePath(*parent, out);
    out += '/';
  }
  out += g.name();
}
}  // namespace

// ---- headless backend ----

std::string_view HeadlessAudio::name(std::string_view text) {
  if (text.empty()) return {};
  for (auto it = names_.rbegin(); it != names_.rend(); ++it)
    if (*it == text) return *it;
  // A name is never split over two blocks. With 4090 bytes used, a 10-byte name would reach 4100,
  // more than 4096, so a new block is opened and the last 6 bytes stay unused. A name longer than
  // a block gets one of its own size, and the next new name then opens another.
  if (nameBlockUsed_ + text.size() > kNameBlock) {
    nameBlocks_.push_back(std::make_unique<char[]>(std::max(kNameBlock, text.size())));
    nameBlockUsed_ = 0;
  }
  char* at = nameBlocks_.back().get() + nameBlockUsed_;
  std::memcpy(at, text.data(), text.size());
  nameBlockUsed_ += text.size();
  if (names_.empty()) names_.reserve(256);
  names_.emplace_back(at, text.size());
  return names_.back();
}

void HeadlessAudio::record(AudioCall::Kind kind, const AudioSource* source, std::string_view clip,
                           float value, bool loop) {
  if (calls.capacity() < kKeptCalls) {
    calls.reserve(kKeptCalls);
    path_.reserve(256);
  }
  path_.clear();
  if (source && source->gameObject()) writePath(*source->gameObject(), path_);
  // A source's calls come in runs (the engine's pitch, frame after frame): the last name first.
  const std::string_view object =
      !calls.empty() && calls.back().object == path_ ? calls.back().object : name(path_);
  // With 2048 calls held, the oldest 1024 go before the new one is added, which leaves 1025. The
  // object view taken above stays good, because it points into a name block and not into this
  // list.
  if (calls.size() >= kKeptCalls) calls.erase(calls.begin(), calls.begin() + kKeptCalls / 2);
  calls.push_back({kind, object, name(clip), value, loop});
}

void HeadlessAudio::play(AudioSource& s) {
  record(AudioCall::Kind::Play, &s, s.clip ? std::string_view(s.clip->name) : std::string_view(), s.volume,
         s.loop);
}
void HeadlessAudio::stop(AudioSource& s) {
  record(AudioCall::Kind::Stop, &s, {}, 0, false);
}
void HeadlessAudio::playOneShot(AudioSource& s, const AudioClip& clip, float volumeScale) {
  record(AudioCall::Kind::OneShot, &s, clip.name, volumeScale, false);
}
void HeadlessAudio::setVolume(AudioSource& s, float volume) {
  record(AudioCall::Kind::Volume, &s, {}, volume, false);
}
void HeadlessAudio::setPitch(AudioSource& s, float pitch) {
  record(AudioCall::Kind::Pitch, &s, {}, pitch, false);
}
void HeadlessAudio::setMasterVolume(float volume) {
  record(AudioCall::Kind::MasterVolume, nullptr, {}, volume, false);
}

std::vector<AudioCall> HeadlessAudio::callsOf(AudioCall::Kind kind) const {
  std::vector<AudioCall> out;
  for (const auto& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

HeadlessAudio& Context::headlessAudio() {
  if (HeadlessAudio* a = headlessAudio_.get()) return *a;
  return headlessAudio_.keep(new HeadlessAudio, [](HeadlessAudio* a) { delete a; });
}

AudioBackend& Context::audio() {
  return backends_.audio ? *backends_.audio : headlessAudio();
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
  // Noted as sent here, so the next sync does not repeat them as separate volume and pitch calls.
  sentVolume_ = volume;
  sentPitch_ = pitch;
  playing_ = true;
  startedAt_ = engineOf(*this).realtimeSinceStartup();
  backendOf(*this).play(*this);
}

void AudioSource::Stop() {
  // The flag tells that Play was called, not that sound is still heard: a clip that has run out
  // still gets one stop call, and a second Stop does nothing.
  if (!playing_) return;
  playing_ = false;
  backendOf(*this).stop(*this);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  // Fields written since the last frame go out first, so the backend has them before the shot
  // starts.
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
  // A faster pitch shortens the time: 3 s at pitch 1.5 lasts 2 s. The sign is ignored, and the
  // floor of 0.01 keeps a pitch of 0 from dividing by zero.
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
  // Only the first enabling lists the source. Disabling leaves it in the list, where the render
  // pass skips it; the clip below starts again at each enabling.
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
  // A suspended game is silent; its sounds come back at the master volume when it goes on.
  Context& c = engine()->context();
  if (engine()->suspended() != silenced_) {
    silenced_ = engine()->suspended();
    c.audio().setMasterVolume(silenced_ ? 0.0f : c.masterVolume);
  }
  if (silenced_) return;
  // Nothing called from this loop may create or destroy a source, since a change to the list would
  // invalidate the iteration.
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
