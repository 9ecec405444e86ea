/*
 * Paints named RGBA images from arithmetic alone, so a name gives the same pixels on every run.
 * paintTexture looks the name up in a table of painters, calls the one it finds for the centre of
 * every texel and packs the colour into bytes. The painters build on periodic noise and on bands
 * and squares that repeat over the unit square, which lets the images tile. Colours may leave 0..1
 * on the way, since byte clamps them at the end.
 */
#include "platform/desktop/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine::desktop {

namespace {

struct Rgb {
  float r, g, b;
};

Rgb operator*(Rgb c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}

Rgb mixRgb(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

float lattice(int x, int y, int period, uint32_t seed) {
  // % keeps the sign of its left side, so the period is added before the second %: with period 8,
  // -1 becomes 7 and 8 becomes 0. The last cell therefore meets the first.
  auto wrap = [period](int v) { return static_cast<uint32_t>(((v % period) + period) % period); };
  return static_cast<float>(hash(wrap(x), wrap(y), seed) & 0xffffu) / 65535.0f;
}

// Smooth value noise in 0..1 with `cells` cells across the image; wraps at the image's edges.
float noise(float u, float v, int cells, uint32_t seed) {
  float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  // Eases the fraction so its slope is zero at the cell borders, which softens the grid: 0.25
  // becomes 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(ix, iy, cells, seed), b = lattice(ix + 1, iy, cells, seed);
  float c = lattice(ix, iy + 1, cells, seed), d = lattice(ix + 1, iy + 1, cells, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves from `cells` cells, each twice as fine and half as strong; 0..1.
float fractal(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, k = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling keeps the cell count whole, so every octave still wraps: 4 cells and 3 octaves give
    // 4, 8 and 16, with weights 1, 0.5 and 0.25 divided out by 1.75. Each octave has its own seed,
    // so one pattern is not repeated at every size.
    sum += noise(u, v, cells << o, seed + static_cast<uint32_t>(o)) * k;
    weight += k;
    k *= 0.5f;
  }
  return sum / weight;
}

Rgb asphalt(float u, float v) {
  float grain = noise(u, v, 128, 11) - 0.5f;
  float patch = fractal(u, v, 4, 3, 12) - 0.5f;
  float k = 1.0f + 0.22f * grain + 0.25f * patch;
  return Rgb{0.25f, 0.255f, 0.27f} * k;
}

// Paint that has seen some tyres.
Rgb paint(Rgb base, float u, float v) {
  return base * (0.86f + 0.14f * noise(u, v, 64, 21));
}

bool band(float t, float from, float to) {
  return t >= from && t < to;
}

Rgb diagonal(float u, float v, Rgb a, Rgb b) {
  float t = u + v;
  // Crossing the image in u or v adds exactly 1 to t, which leaves its fraction alone, so the
  // bands meet at the edges.
  return t - std::floor(t) < 0.5f ? a : b;
}

Rgb squares(float u, float v, int perSide, Rgb a, Rgb b) {
  int i = static_cast<int>(std::floor(u * static_cast<float>(perSide)));
  int j = static_cast<int>(std::floor(v * static_cast<float>(perSide)));
  // At 2 per side, (0.75, 0.25) falls in square (1, 0), an odd sum, and takes b. The count must be
  // even for the colours to alternate across the image's edges too.
  return (i + j) % 2 == 0 ? a : b;
}

using Painter = std::function<Rgb(float, float)>;

const std::map<std::string, Painter>& painters() {
  static const std::map<std::string, Painter> table = {
      {"checker",
       [](float u, float v) {
         return squares(u, v, 2, {0.92f, 0.92f, 0.92f}, {0.59f, 0.59f, 0.59f});
       }},
      {"road",
       [](float u, float v) {
         Rgb white{0.92f, 0.92f, 0.9f};
         // Edge lines 0.15 m wide, 0.25 m in from each side of a 6 m road; a 4 m dash every 12 m.
         if (band(v, 0.042f, 0.067f) || band(v, 0.933f, 0.958f)) return paint(white, u, v);
         if (std::fabs(v - 0.5f) < 0.011f && u < 0.34f) return paint(white, u, v);
         // Darker tracks where the wheels run.
         float track = std::max(0.0f, 1.0f - std::fabs(std::fabs(v - 0.5f) - 0.25f) * 14.0f);
         return asphalt(u, v) * (1.0f - 0.12f * track);
       }},
      {"asphalt", [](float u, float v) { return asphalt(u, v); }},
      {"grass",
       [](float u, float v) {
         Rgb light{0.33f, 0.56f, 0.22f}, dark{0.27f, 0.48f, 0.19f};
         Rgb c = u < 0.5f ? light : dark;
         float clumps = fractal(u, v, 8, 3, 31) - 0.5f;
         float blades = noise(u, v, 128, 32) - 0.5f;
         c = c * (1.0f + 0.35f * clumps + 0.18f * blades);
         return mixRgb(c, Rgb{0.45f, 0.5f, 0.25f}, std::max(0.0f, clumps) * 0.5f);
       }},
      {"stripes",
       [](float u, float v) {
         return diagonal(u, v, {0.86f, 0.1f, 0.08f}, {0.95f, 0.95f, 0.93f});
       }},
      {"hazard",
       [](float u, float v) {
         return diagonal(u, v, {0.97f, 0.76f, 0.05f}, {0.08f, 0.08f, 0.08f});
       }},
      {"curb",
       [](float u, float v) {
         return squares(u, v, 2, {0.82f, 0.1f, 0.08f}, {0.94f, 0.94f, 0.92f});
       }},
      {"finish",
       [](float u, float v) {
         return squares(u, v, 2, {0.05f, 0.05f, 0.06f}, {0.96f, 0.96f, 0.96f});
       }},
      {"concrete",
       [](float u, float v) {
         float k = 1.0f + 0.12f * (fractal(u, v, 8, 3, 41) - 0.5f) + 0.1f * (noise(u, v, 128, 42) - 0.5f);
         Rgb c = Rgb{0.7f, 0.69f, 0.66f} * k;
         // At 256 texels this takes the outer 3 on each side, so neighbouring tiles share a joint
         // 6 wide.
         bool joint = u < 0.012f || u > 0.988f || v < 0.012f || v > 0.988f;
         return joint ? c * 0.62f : c;
       }},
      {"windows",
       [](float u, float v) {
         Rgb wall = Rgb{0.88f, 0.85f, 0.8f} * (0.94f + 0.12f * fractal(u, v, 8, 2, 51));
         float du = std::fabs(u - 0.5f), dv = std::fabs(v - 0.5f);
         if (du < 0.3f && dv < 0.3f) {
           if (du > 0.27f || dv > 0.27f || du < 0.012f) return Rgb{0.95f, 0.95f, 0.95f};
           // Glass: the sky reflected from above, darker below.
           return mixRgb(Rgb{0.2f, 0.3f, 0.42f}, Rgb{0.45f, 0.6f, 0.75f}, (u + v) * 0.5f);
         }
         return wall;
       }},
      {"foliage",
       [](float u, float v) {
         float leaves = fractal(u, v, 16, 3, 61);
         return mixRgb(Rgb{0.13f, 0.3f, 0.1f}, Rgb{0.32f, 0.55f, 0.2f}, leaves);
       }},
  };
  return table;
}

uint8_t byte(float f) {
  // Clamped first because a value over 255 would wrap round to a dark one: 1.2 gives 306, which
  // would be stored as 50.
  return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::vector<uint8_t> paintTexture(const std::string& name) {
  // Starting from 255 gives the opaque alpha, which the loop never writes, and the white image for
  // an unknown name.
  std::vector<uint8_t> pixels(static_cast<size_t>(kTextureSize * kTextureSize * 4), 255);
  auto it = painters().find(name);
  if (it == painters().end()) return pixels;
  const float step = 1.0f / static_cast<float>(kTextureSize);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      // Sampled half a texel in, so u runs from 0.002 to 0.998 and the spacing across the seam
      // equals that inside.
      Rgb c = it->second((static_cast<float>(x) + 0.5f) * step, (static_cast<float>(y) + 0.5f) * step);
      uint8_t* p = &pixels[static_cast<size_t>((y * kTextureSize + x) * 4)];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
    }
  return pixels;
}

}  // namespace engine::desktop
