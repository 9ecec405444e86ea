/*
 * Builds short sound effects from sine waves and filtered noise. soundForClip picks a kind from a
 * clip name, and synthesize runs the generator for that kind at the caller's sample rate. The
 * generators add up raw waves without minding their level, then end with normalize, which sets the
 * loudest sample to a fixed peak.
 */
#include "platform/desktop/sound_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace engine::desktop {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A small deterministic generator: the same sounds every run.
struct Noise {
  // Must not be zero: shifts and xors of zero give zero again, and the noise would become a
  // constant -1.
  uint32_t state = 0x2545f491u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

bool contains(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

// Scales by the largest magnitude, so samples peaking at 2 with a peak of 0.5 are multiplied by
// 0.25. Silence stays as it is, which avoids a division by zero.
void normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

std::vector<float> engineLoop(int rate) {
  // Half a second: the firing frequency (40 Hz, an idling four-cylinder) and every partial are multiples of 2
  // Hz.
  const double length = 0.5;
  const int n = static_cast<int>(std::lround(rate * length));
  const double base = 40.0;
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise;
  double phases[24];
  for (double& p : phases) p = (noise.next() + 1.0) * kTwoPi;
  for (int i = 0; i < n; ++i) {
    // Taken from i / n rather than i / rate, so the n samples span exactly half a second even when
    // rate * length had to be rounded.
    double t = static_cast<double>(i) / n * length;
    double v = 0;
    for (int k = 1; k <= 12; ++k) v += std::sin(kTwoPi * base * k * t + phases[k]) / (0.6 + k * 0.8);
    // Combustion roughness: a few inharmonic-sounding partials that still fit the loop.
    for (int k = 0; k < 8; ++k) {
      // Rounding to an even frequency keeps the loop whole: 90 + 57 = 147 Hz becomes 148 Hz, 74
      // cycles in half a second.
      double f = 2.0 * std::round((90.0 + 57.0 * k) / 2.0);
      v += 0.05 * std::sin(kTwoPi * f * t + phases[12 + k]);
    }
    double firing = std::fmod(t * base, 1.0);
    // Each firing starts at full level and decays towards 0.65 of it, 20 times per loop, so this
    // envelope closes at the loop's end too.
    v *= 0.65 + 0.35 * std::exp(-firing * 5.0);
    s[static_cast<size_t>(i)] = static_cast<float>(v);
  }
  normalize(s, 0.5f);
  return s;
}

std::vector<float> click(int rate) {
  const int n = rate * 30 / 1000;
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise;
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double env = std::exp(-t / 0.005);
    s[static_cast<size_t>(i)] = static_cast<float>(
        (std::sin(kTwoPi * 1700.0 * t) * 0.8 + noise.next() * 0.25 * std::exp(-t / 0.001)) * env);
  }
  normalize(s, 0.6f);
  return s;
}

std::vector<float> explosion(int rate) {
  const int n = rate * 16 / 10;
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise;
  double low = 0, lower = 0;
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    // The 4 ms rise starts the sound from zero instead of with a hard step.
    double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.35);
    // Two low-pass filters in a row: low follows the noise and lower follows low, leaving mostly
    // rumble.
    low += (noise.next() - low) * 0.08;
    lower += (low - lower) * 0.05;
    double thump = std::sin(kTwoPi * (55.0 - 25.0 * std::min(t, 0.5)) * t) * std::exp(-t / 0.25);
    s[static_cast<size_t>(i)] = static_cast<float>((low * 0.6 + lower * 2.5) * env + thump * 0.6);
  }
  normalize(s, 0.9f);
  return s;
}

std::vector<float> tones(int rate, std::initializer_list<double> frequencies, double each) {
  const int per = static_cast<int>(rate * each);
  std::vector<float> s;
  for (double f : frequencies)
    for (int i = 0; i < per; ++i) {
      double t = static_cast<double>(i) / rate;
      // The envelope restarts for each note, which has faded to about 11% (e^(-1/0.45)) when the
      // next begins.
      double env = std::min(1.0, t / 0.003) * std::exp(-t / (each * 0.45));
      s.push_back(static_cast<float>(std::sin(kTwoPi * f * t) * env));
    }
  normalize(s, 0.5f);
  return s;
}

}  // namespace

// Matches lower-cased substrings, and the first list that matches wins: "button_reward" is a Coin
// because that list is tried before Click.
SoundKind soundForClip(const std::string& clipName) {
  std::string n;
  for (char c : clipName) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (contains(n, {"engine", "motor", "idle", "rev", "rpm"})) return SoundKind::EngineLoop;
  if (contains(n, {"explo", "crash", "boom", "blast", "bang", "hit", "destroy"})) return SoundKind::Explosion;
  if (contains(n, {"coin", "pickup", "reward", "collect", "cash"})) return SoundKind::Coin;
  if (contains(n, {"click", "button", "tap", "ui", "select", "press"})) return SoundKind::Click;
  return SoundKind::Blip;
}

std::vector<float> synthesize(SoundKind kind, int sampleRate) {
  switch (kind) {
    case SoundKind::EngineLoop:
      return engineLoop(sampleRate);
    case SoundKind::Click:
      return click(sampleRate);
    case SoundKind::Explosion:
      return explosion(sampleRate);
    case SoundKind::Coin:
      return tones(sampleRate, {1318.5, 1760.0}, 0.09);
    case SoundKind::Blip:
      return tones(sampleRate, {660.0}, 0.12);
  }
  return {};
}

}  // namespace engine::desktop
