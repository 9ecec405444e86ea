// The game checks the cars' poses at every replay checkpoint: the live cars count, every other object and a
// car put away do not. The registry keeps the names the recording's own lines use for the engine.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/replay_checkpoints.h"
#include "support/driving_world.h"

namespace {

using engine::Hasher;
using engine::ReplayCheckpoint;
using engine::ReplayCheckpoints;

// Returns nullptr for an unregistered name, so the caller has to assert before using the result.
const ReplayCheckpoint* checkpoint(const std::string& name) {
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all())
    if (c.name == name) return &c;
  return nullptr;
}

TEST(CarsCheckpoint, HashesThePosesOfTheLiveCarsAlone) {
  testing_support::DrivingWorld world;
  const ReplayCheckpoint* cars = checkpoint("cars");
  ASSERT_NE(cars, nullptr) << "the game registers the cars' checkpoint";
  EXPECT_EQ(cars->differs, "the cars stand elsewhere");
  // Each call starts a new Hasher, so two results differ only if what the checkpoint feeds in
  // differs.
  auto hash = [&] {
    Hasher h;
    cars->hash(world.engine, h);
    return h.hex();
  };
  // The hash with no car at all; the deactivated car at the end must bring back exactly this
  // value.
  const std::string none = hash();
  Classic_Car* car = world.spawnCar("car0", {0, 0.6f, 0});
  ASSERT_NE(car, nullptr);
  const std::string parked = hash();
  EXPECT_NE(parked, none);

  world.object("Crate", {3, 0, 0})->transform().setPosition({4, 0, 0});
  EXPECT_EQ(hash(), parked) << "an object without a car is not a car";
  // A shift of one millimetre is enough to change the hash.
  car->gameObject()->transform().setPosition({0, 0.6f, 0.001f});
  EXPECT_NE(hash(), parked);
  car->gameObject()->SetActive(false);
  EXPECT_EQ(hash(), none) << "an inactive car is not counted";
}

TEST(ReplayCheckpoints, RefusesANameTheRecordingUsesAlreadyAndOneWithoutAHash) {
  const auto hashNothing = [](const engine::Engine&, Hasher&) {};
  // "cars" is refused because the game has registered it already; "wheels" is a free name, so only
  // its null hash function can be the reason.
  const ReplayCheckpoint refused[] = {
      {"world", "the world differs", hashNothing},  {"store", "the store differs", hashNothing},
      {"eventsHash", "events differ", hashNothing}, {"check", "a checkpoint", hashNothing},
      {"cars", "the cars again", hashNothing},      {"", "no name", hashNothing},
      {"wheels", "the wheels differ", nullptr},
  };
  // The registry is static and holds the game's own entries too, so the test compares sizes
  // instead of expecting a fixed count.
  const size_t before = ReplayCheckpoints::all().size();
  for (const ReplayCheckpoint& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReplayCheckpoints::add(c));
  }
  EXPECT_EQ(ReplayCheckpoints::all().size(), before);
}

}  // namespace
