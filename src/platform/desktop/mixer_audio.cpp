/*
 * Plays synthesised sounds through SDL_mixer along two paths. A source gets a Voice: its channel
 * loops a silent carrier, and renderVoice, called on the audio thread, overwrites that silence
 * with the clip resampled at the current pitch. One-shots play a ready-made chunk and are not
 * tracked afterwards. The game thread and the audio thread share each Voice, so a channel is
 * halted before its Voice is freed, and update must keep running to collect voices that have
 * ended.
 */
#include "platform/desktop/mixer_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/services/log.h"

namespace engine::desktop {

namespace {
constexpr int kChannels = 32;

int mixerVolume(float v) {
  // The clamp matters below zero as well: Mix_Volume takes a negative volume as a query and
  // changes nothing. 0.5 gives 64 of 128.
  return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

void setChannelVolume(int channel, float volume) {
  // A voice that found no channel keeps -1, which Mix_Volume would take as every channel.
  if (channel >= 0) Mix_Volume(channel, mixerVolume(volume));
}

// A machine whose kernel lists no sound card and that runs no sound server: trying the real drivers only
// fills standard error with the sound library's complaints.
bool noSoundHardware() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::ifstream pulse(std::string(runtime) + "/pulse/native");
    if (pulse.good()) return false;
  }
  std::ifstream cards("/proc/asound/cards");
  if (!cards) return true;
  std::stringstream text;
  text << cards.rdbuf();
  return text.str().find("no soundcards") != std::string::npos;
}

bool openDevice() {
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
}
}  // namespace

MixerAudio::MixerAudio() {
  if (noSoundHardware()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    silent_ = true;
    Log::info("Audio: no sound device; the game runs silent");
  }
  if (!openDevice()) {
    // Read before the clean-up calls below, which may replace the error text.
    std::string why = Mix_GetError();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (!openDevice()) {
      Log::warning("Audio: no sound device and no dummy driver (" + std::string(Mix_GetError()) +
                   "); the game runs silent");
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    silent_ = true;
    Log::info("Audio: no sound device (" + why + "); the game runs silent");
  }
  open_ = true;
  Uint16 format = 0;
  // The device may run at another rate or channel count than asked for; synthesis and sample
  // layout follow these values.
  Mix_QuerySpec(&rate_, &format, &channels_);
  Mix_AllocateChannels(kChannels);
  // Sources play this silence in a loop; their clip is written over it at their pitch.
  carrierPcm_.assign(static_cast<size_t>(1024 * channels_), 0);
  carrier_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(carrierPcm_.data()),
                               static_cast<Uint32>(carrierPcm_.size() * sizeof(int16_t)));
  Log::info(std::string("Audio: ") + SDL_GetCurrentAudioDriver() + ", " + std::to_string(rate_) + " Hz, " +
            std::to_string(channels_) + " channels");
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  // Order matters: halting ends the callbacks that read the voices, and the chunks go while the
  // mixer is still open.
  Mix_HaltChannel(-1);
  voices_.clear();
  for (auto& [kind, s] : sounds_)
    if (s.chunk) Mix_FreeChunk(s.chunk);
  if (carrier_) Mix_FreeChunk(carrier_);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Synthesises a kind on first use and keeps it; clip names of the same kind share it. Map nodes do
// not move, so voices can hold pointers to the result. The chunk points into pcm without copying
// it, so pcm must not change afterwards.
const MixerAudio::Sound& MixerAudio::sound(const std::string& clipName) {
  SoundKind kind = soundForClip(clipName);
  auto it = sounds_.find(kind);
  if (it != sounds_.end()) return it->second;
  Sound& s = sounds_[kind];
  s.mono = synthesize(kind, rate_);
  s.pcm.reserve(s.mono.size() * static_cast<size_t>(channels_));
  for (float v : s.mono)
    for (int c = 0; c < channels_; ++c) s.pcm.push_back(static_cast<int16_t>(std::lround(v * 32767.0f)));
  s.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(s.pcm.data()),
                              static_cast<Uint32>(s.pcm.size() * sizeof(int16_t)));
  return s;
}

void MixerAudio::renderVoice(int, void* stream, int length, void* data) {
  auto* v = static_cast<Voice*>(data);
  auto* out = static_cast<int16_t*>(stream);
  const int frames = length / static_cast<int>(sizeof(int16_t)) / v->deviceChannels;
  const std::vector<float>& clip = v->sound->mono;
  const double size = static_cast<double>(clip.size());
  const double step = std::max(0.0f, v->pitch.load(std::memory_order_relaxed));
  for (int i = 0; i < frames; ++i) {
    float sample = 0;
    if (!v->finished.load(std::memory_order_relaxed) && size > 1) {
      if (v->position >= size) {
        if (v->loop) {
          // The remainder keeps the overshoot, so the loop stays in time: 101.5 in a clip of 100
          // samples goes on at 1.5.
          v->position = std::fmod(v->position, size);
        } else {
          v->finished.store(true, std::memory_order_relaxed);
        }
      }
      if (!v->finished.load(std::memory_order_relaxed)) {
        size_t a = static_cast<size_t>(v->position);
        // Position 2.25 takes three quarters of sample 2 and a quarter of sample 3. The last
        // sample blends into the first in a loop, otherwise into itself.
        size_t b = a + 1 < clip.size() ? a + 1 : (v->loop ? 0 : a);
        float t = static_cast<float>(v->position - static_cast<double>(a));
        sample = clip[a] + (clip[b] - clip[a]) * t;
        v->position += step;
      }
    }
    int16_t pcm = static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    for (int c = 0; c < v->deviceChannels; ++c) out[i * v->deviceChannels + c] = pcm;
  }
}

void MixerAudio::halt(Voice& v) {
  // Halting takes the audio lock and removes the channel's effects: the voice is no longer read after this.
  if (v.channel >= 0) Mix_HaltChannel(v.channel);
  v.channel = -1;
}

void MixerAudio::play(AudioSource& source) {
  if (!open_ || !source.clip) return;
  auto& slot = voices_[&source];
  if (slot) halt(*slot);
  slot = std::make_unique<Voice>();
  Voice& v = *slot;
  v.sound = &sound(source.clip->name);
  v.pitch = source.pitch;
  v.loop = source.loop;
  v.deviceChannels = channels_;
  int channel = Mix_PlayChannel(-1, carrier_, -1);
  if (channel < 0) {
    if (!reportedFull_) Log::warning("Audio: every channel is busy; a sound was dropped");
    reportedFull_ = true;
    return;
  }
  setChannelVolume(channel, source.volume);
  // Registered once the voice is filled in, since the audio thread may call it at once; until then
  // the channel plays silence.
  Mix_RegisterEffect(channel, &MixerAudio::renderVoice, nullptr, &v);
  v.channel = channel;
}

void MixerAudio::stop(AudioSource& source) {
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  halt(*it->second);
  voices_.erase(it);
}

// The volume is fixed at the start: later stop, setVolume or setPitch calls on the source do not
// reach a one-shot.
void MixerAudio::playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
  if (!open_) return;
  int channel = Mix_PlayChannel(-1, sound(clip.name).chunk, 0);
  if (channel < 0) {
    if (!reportedFull_) Log::warning("Audio: every channel is busy; a sound was dropped");
    reportedFull_ = true;
    return;
  }
  setChannelVolume(channel, source.volume * volumeScale);
}

void MixerAudio::setVolume(AudioSource& source, float volume) {
  auto it = voices_.find(&source);
  if (it != voices_.end()) setChannelVolume(it->second->channel, volume);
}

void MixerAudio::setPitch(AudioSource& source, float pitch) {
  auto it = voices_.find(&source);
  if (it != voices_.end()) it->second->pitch.store(pitch, std::memory_order_relaxed);
}

void MixerAudio::setMasterVolume(float volume) {
  if (open_) Mix_MasterVolume(mixerVolume(volume));
}

void MixerAudio::sourceGone(AudioSource& source) {
  // Voices are keyed by address, so one left behind could be mistaken for that of a later source
  // at the same address.
  stop(source);
}

void MixerAudio::update() {
  for (auto it = voices_.begin(); it != voices_.end();) {
    // The carrier loops for ever, so a finished voice holds its channel until it is halted here;
    // otherwise the 32 channels would run out.
    if (it->second->finished.load(std::memory_order_relaxed)) {
      halt(*it->second);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::desktop
