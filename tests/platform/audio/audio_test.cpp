/*
 * Drives AudioSource objects in a headless engine world and checks the audio calls that the
 * headless output records, along with what a source says about its own playback. The fixture adds
 * an AudioSystem to the world and holds the recorder's list; a test makes requests, steps the
 * world so that work left to a frame is done, then compares the list or the playing state with
 * what it expects.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;
using Kind = AudioCall::Kind;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { world.engine.addSystem(&system); }
  TestWorld world;
  AudioSystem system;
  // Bound to the recorder's own list, not a copy, so calls made during a test show up here without
  // fetching it again.
  std::vector<AudioCall>& calls = Audio::headless().calls;
};

TEST_F(AudioTest, EveryRequestIsRecordedInOrder) {
  world.addScene("S", R"([{"name": "Level", "components": [
      {"type": "AudioSource", "fields": {"clip": "engine", "loop": true, "volume": 0.5}}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("S"));
  auto* source = GameObject::Find("Level")->GetComponent<AudioSource>();
  world.frames(1);
  source->PlayOneShot(world.engine.assets().clip("click"));
  source->pitch = 1.5f;  // written directly: passed on at render
  world.frames(1);
  // 2.0 is asked for but 1.0 is recorded and read back: the volume is limited before it is passed
  // on.
  AudioListener::setVolume(2.0f);
  source->gameObject()->SetActive(false);
  EXPECT_EQ(calls, (std::vector<AudioCall>{{Kind::Play, "Level", "engine", 0.5f, true},
                                           {Kind::OneShot, "Level", "click", 1.0f, false},
                                           {Kind::Pitch, "Level", "", 1.5f, false},
                                           {Kind::MasterVolume, "", "", 1.0f, false},
                                           {Kind::Stop, "Level", "", 0, false}}));
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioTest, ALongRunKeepsOnlyTheLatestCalls) {
  auto* source = world.engine.createObject("Engine")->AddComponent<AudioSource>();
  const int n = static_cast<int>(HeadlessAudio::kKeptCalls) * 3 + 7;
  // The value is the call's own index, so a list of s calls must run from n - s to n - 1.
  for (int i = 0; i < n; ++i) source->setPitch(static_cast<float>(i));
  ASSERT_LE(calls.size(), HeadlessAudio::kKeptCalls);
  ASSERT_GE(calls.size(), HeadlessAudio::kKeptCalls / 2);
  // Still the latest, in order, with none missing between them.
  for (size_t i = 0; i < calls.size(); ++i)
    ASSERT_EQ(calls[i].value, static_cast<float>(n - static_cast<int>(calls.size() - i))) << i;
}

TEST_F(AudioTest, ACallKeepsTheNamesItWasMadeWithAfterItsSourceMovesOrGoes) {
  GameObject* table = world.engine.createObject("Table");
  GameObject* car = world.engine.createObject("A car with a long name");
  auto* engineSound = car->AddComponent<AudioSource>();
  engineSound->clip = world.engine.assets().clip("engine");
  engineSound->setPitch(1.25f);
  car->transform().SetParent(&table->transform());
  engineSound->setPitch(1.5f);
  engineSound->PlayOneShot(world.engine.assets().clip("click"));
  // No Stop is expected below, as Play was never called on this source.
  Destroy(car);
  world.frames(2);
  EXPECT_EQ(calls,
            (std::vector<AudioCall>{{Kind::Pitch, "A car with a long name", "", 1.25f, false},
                                    {Kind::Pitch, "Table/A car with a long name", "", 1.5f, false},
                                    {Kind::OneShot, "Table/A car with a long name", "click", 1.0f, false}}));
}

TEST_F(AudioTest, ANonLoopingClipStopsPlayingAfterItsLength) {
  auto* source = world.engine.createObject("Horn")->AddComponent<AudioSource>();
  source->clip = world.engine.assets().clip("horn");  // one second long
  source->Play();
  world.run(0.5);
  EXPECT_TRUE(source->isPlaying());
  // 1.1 s in total, just past the clip's one second.
  world.run(0.6);
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  // Five lengths of the clip, which would have ended it without loop.
  world.run(5);
  EXPECT_TRUE(source->isPlaying());
}

}  // namespace
