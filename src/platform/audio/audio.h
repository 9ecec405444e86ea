#pragma once
// Audio: sources on scene objects, a master volume, and a backend that makes the sound, all held by the
// engine's Context. The headless backend (the default) records the latest calls in order so tests can assert
// on what was played.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace engine {

class AudioSource;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(AudioSource& source) = 0;  // source.clip from the start, with its loop, volume, pitch
  virtual void stop(AudioSource& source) = 0;
  virtual void playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) = 0;
  virtual void setVolume(AudioSource& source, float volume) = 0;
  virtual void setPitch(AudioSource& source, float pitch) = 0;
  virtual void setMasterVolume(float volume) = 0;
  // The source is going away; drop anything held for it.
  virtual void sourceGone(AudioSource& /*source*/) {}
};

// One recorded request. Its names are held by the backend that recorded it, for as long as it lives.
struct AudioCall {
  enum class Kind { Play, Stop, OneShot, Volume, Pitch, MasterVolume };
  Kind kind;
  std::string_view object;  // path of the source's object; empty for the master volume
  std::string_view clip;    // the clip played; empty for stop, volume and pitch
  float value = 0;          // volume, pitch or the one-shot's volume scale
  bool loop = false;        // for Play
  bool operator==(const AudioCall&) const = default;
};

class HeadlessAudio final : public AudioBackend {
 public:
  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) override;
  void setVolume(AudioSource& source, float volume) override;
  void setPitch(AudioSource& source, float pitch) override;
  void setMasterVolume(float volume) override;

  // The latest calls, oldest first: past kKeptCalls the older half is dropped, so a long headless run (the
  // engine's pitch changes every frame) does not grow with its length. Recording a call takes nothing from
  // the heap once its names have been seen.
  static constexpr size_t kKeptCalls = 2048;
  std::vector<AudioCall> calls;
  // Calls of one kind, in order.
  std::vector<AudioCall> callsOf(AudioCall::Kind kind) const;

 private:
  void record(AudioCall::Kind kind, const AudioSource* source, std::string_view clip, float value, bool loop);
  // The one stored copy of a name, made the first time it is seen.
  std::string_view name(std::string_view text);

  // Every name seen, in blocks that never move, and the list to look them up in.
  static constexpr size_t kNameBlock = 4096;
  std::vector<std::unique_ptr<char[]>> nameBlocks_;
  size_t nameBlockUsed_ = kNameBlock;
  std::vector<std::string_view> names_;
  std::string path_;  // the source's path, written in place for each call
};

// The current engine's audio (Runtime::useBackends sets it; by default its headless one).
namespace Audio {
AudioBackend& backend();
HeadlessAudio& headless();
}  // namespace Audio

class AudioSource : public Component {
 public:
  AudioClipRef clip;
  // Fields may be written directly; AudioSystem passes changes to the backend once a frame, the setters at
  // once.
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = true;

  void Play();
  void Stop();
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
  void setVolume(float v);
  void setPitch(float p);
  // Playing `clip`: looping, or started less than its length (over pitch) ago in real time.
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Passes volume and pitch written directly to the fields on to the backend.
  void syncToBackend();
  static const std::vector<AudioSource*>& all();

 private:
  bool playing_ = false;
  double startedAt_ = 0;
  float sentVolume_ = 1.0f;
  float sentPitch_ = 1.0f;
  bool listed_ = false;
};

// The ear of the scene; the master volume is the engine's.
class AudioListener : public Component {
 public:
  static float volume();
  static void setVolume(float volume);  // clamped to 0..1
};

// Sends field changes of its engine's sources to the backend at render time.
class AudioSystem final : public EngineSystem {
 public:
  void render() override;

 private:
  bool silenced_ = false;
};

}  // namespace engine
