#pragma once
// Sound through SDL2_mixer. Sources play synthesised clips (sound_synth.h) chosen by clip name. A source's
// clip runs on its own channel, resampled on the audio thread so its pitch can follow the source at any
// time (the engine loop); one-shots play the clip as it is. With no sound device the dummy driver is
// opened: the game runs silent and the log says so once.
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/desktop/sound_synth.h"

struct Mix_Chunk;

namespace engine::desktop {

class MixerAudio final : public AudioBackend {
 public:
  MixerAudio();
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) override;
  void setVolume(AudioSource& source, float volume) override;
  void setPitch(AudioSource& source, float pitch) override;
  void setMasterVolume(float volume) override;
  void sourceGone(AudioSource& source) override;

  // Once a frame: frees the channels of clips that have ended.
  void update();
  bool open() const { return open_; }
  bool silent() const { return silent_; }

 private:
  struct Sound {
    std::vector<float> mono;
    std::vector<int16_t> pcm;  // the device's channel layout, for one-shots
    Mix_Chunk* chunk = nullptr;
  };
  struct Voice {
    const Sound* sound = nullptr;
    std::atomic<float> pitch{1.0f};
    double position = 0;  // audio thread only
    bool loop = false;
    std::atomic<bool> finished{false};
    int channel = -1;
    int deviceChannels = 2;
  };

  const Sound& sound(const std::string& clipName);
  void halt(Voice& v);
  static void renderVoice(int channel, void* stream, int length, void* voice);

  bool open_ = false;
  bool silent_ = false;
  int rate_ = 44100;
  int channels_ = 2;
  std::map<SoundKind, Sound> sounds_;
  std::vector<int16_t> carrierPcm_;
  Mix_Chunk* carrier_ = nullptr;
  std::unordered_map<const AudioSource*, std::unique_ptr<Voice>> voices_;
  bool reportedFull_ = false;
};

}  // namespace engine::desktop
