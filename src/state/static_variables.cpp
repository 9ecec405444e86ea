/*
 * Reads and writes the game's persistent values through a key-value settings store, and supplies
 * the current time from the engine's clock or a system one. Each StoredValue works out its key
 * again on every access, so the per-car entries follow carIndex without being rebuilt. A write
 * goes to the store at once. The Save that follows it is held back while a SaveBatch is open, and
 * closing the outermost batch does it once.
 */
#include "state/static_variables.h"

#include <algorithm>
#include <limits>

#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"

namespace {

// Game code always runs with the engine's store; a process without one keeps values in memory only.
engine::SettingsStore& store() {
  engine::Engine* e = engine::Engine::current();
  if (e && e->settings()) return *e->settings();
  static engine::SettingsStore memoryOnly;
  static bool warned = false;
  if (!warned) {
    warned = true;
    engine::Log::warning("No settings store is open; progress is kept in memory only");
  }
  return memoryOnly;
}

const engine::Clock& gameClock() {
  engine::Engine* e = engine::Engine::current();
  if (e && e->clock()) return *e->clock();
  static engine::SystemClock system;
  return system;
}

// The key depends on carIndex at the moment of the call, so set carIndex before touching
// CarLocked.
std::string carKey() {
  return Static_Variables::str_CarLocked + std::to_string(Static_Variables::carIndex);
}

int colorIndexFallback() {
  return Static_Variables::colorIndexDefault ? Static_Variables::colorIndexDefault() : 0;
}

}  // namespace

template <class T>
T StoredValue<T>::get() const {
  if constexpr (std::is_same_v<T, int>)
    return store().GetInt(key_(), defaultValue());
  else if constexpr (std::is_same_v<T, float>)
    return store().GetFloat(key_(), defaultValue());
  else
    return store().GetString(key_(), defaultValue());
}

template <class T>
void StoredValue<T>::set(const T& value) const {
  if constexpr (std::is_same_v<T, int>)
    store().SetInt(key_(), value);
  else if constexpr (std::is_same_v<T, float>)
    store().SetFloat(key_(), value);
  else
    store().SetString(key_(), value);
  // With save_ false the new value sits in the store until something else calls Save.
  if (save_ && Static_Variables::openBatches_ == 0) store().Save();
}

// The template bodies live here, so a StoredValue of another type needs its own instantiation
// line.
template class StoredValue<int>;
template class StoredValue<float>;
template class StoredValue<std::string>;

using SV = Static_Variables;

// Keys are lambdas so that the name is read at access, not while statics are being initialised.
StoredValue<int> SV::Coins([] { return SV::str_Coins; }, 0, true);
StoredValue<int> SV::level([] { return SV::str_Level; }, 1, true);
StoredValue<int> SV::levelno([] { return SV::str_levelNo; }, 1, true);
StoredValue<int> SV::soundValue([] { return SV::str_Sound; }, 1, true);
StoredValue<int> SV::iVibration([] { return SV::str_vibration; }, 0, true);
StoredValue<int> SV::iControlType([] { return SV::str_ControlType; }, 0, true);
StoredValue<int> SV::iDrivePosition([] { return SV::str_DrivePosition; }, 0, true);
StoredValue<int> SV::iCarIndex([] { return SV::str_CarIndex; }, 0, false);
StoredValue<float> SV::iCameraDistance([] { return SV::str_distance; }, 7.5f, true);
StoredValue<float> SV::iRotationXAxis([] { return SV::str_rotationXAxis; }, 60.0f, true);
StoredValue<float> SV::iRotationYAxis([] { return SV::str_rotationYAxis; }, 0.0f, true);
StoredValue<int> SV::OwnedCarCount([] { return SV::ownedCarCount; }, 1, true);
StoredValue<int> SV::NotOwnedCarCount([] { return SV::notOwnedCarCount; }, 4, true);
StoredValue<std::string> SV::LastDate([] { return SV::lastDate; }, std::string(), true);
StoredValue<int> SV::CarLocked(&carKey, 1, true);
StoredValue<int> SV::CarRewardedWatchedNo(
    [] { return SV::str_CarRewardedWatchedNo + std::to_string(SV::carIndex); }, 0, true);
// With carIndex 2 and selectedColorIndex 3 the key is "car_2Color3".
StoredValue<int> SV::ColorID(
    [] { return "car_" + std::to_string(SV::carIndex) + "Color" + std::to_string(SV::selectedColorIndex); },
    0, true);
StoredValue<int> SV::ColorIndex(
    [] { return SV::carName + std::to_string(SV::carIndex) + SV::carColorIndexName; }, &colorIndexFallback,
    true);

std::string Static_Variables::TodayDate() {
  return gameClock().localNow().toString("yyyy-MM-dd");
}

engine::DateTime Static_Variables::Now() {
  return gameClock().localNow();
}

int64_t Static_Variables::GetTimeStamp() {
  return gameClock().utcMillis();
}

// The sum is taken in 64 bits and then clamped: 2147483000 coins plus 1000 stays at 2147483647
// instead of wrapping negative. A negative amount subtracts, and may take the total below zero.
void Static_Variables::AddCoins(int64_t amount) {
  const int64_t sum = int64_t{Coins.get()} + amount;
  Coins = static_cast<int>(
      std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Static_Variables::SaveBatch::SaveBatch() {
  ++openBatches_;
}

// open_ makes a second call harmless, so the count drops once per batch. With two nested batches,
// the inner end leaves the count at 1 and saves nothing; the outer one reaches 0 and saves.
void Static_Variables::SaveBatch::end() {
  if (!open_) return;
  open_ = false;
  if (--openBatches_ == 0) store().Save();
}

void Static_Variables::ResetValue() {
  failedReason = "";
  Is_Next = false;
  isexplode = false;
  disableEnginedSound = false;
  isFailed = false;
  gameWin = false;
}
