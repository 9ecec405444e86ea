#pragma once
// Text labels drawn with SDL2_ttf and the DejaVu fonts. A label wraps at spaces to its rectangle's width and,
// when it still does not fit (too tall, or a word too wide), shrinks until it does, never below kMinPixels.
// Runs of rich text keep their colour, weight, slant and relative size; lines share a baseline.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::desktop {

class FontLibrary {
 public:
  // Throws std::runtime_error when SDL_ttf or the font files are unavailable.
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  TTF_Font* font(bool bold, bool italic, int pixelSize);

 private:
  std::vector<uint8_t> regular_, bold_;
  std::map<std::tuple<bool, bool, int>, TTF_Font*> fonts_;
};

// A label laid out and drawn into premultiplied RGBA pixels, top row first.
struct TextImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // Where the image sits in the label's rectangle: pixels from the rectangle's bottom-left corner.
  float x = 0, y = 0;
  float shrink = 1;  // the factor applied to every run's size to fit
  int lines = 0;
};

inline constexpr int kMinPixels = 6;

// `pixelsPerUnit` turns the runs' sizes (canvas units) into pixels; the rectangle is in pixels.
TextImage layoutText(FontLibrary& fonts, const std::vector<Text::Run>& runs, TextAnchor alignment,
                     float rectWidth, float rectHeight, float pixelsPerUnit);
// The shrink layoutText would apply to fit the runs in the rectangle (1 when they fit as they are), or 0 when
// they do not fit even at kMinPixels.
float fittingShrink(FontLibrary& fonts, const std::vector<Text::Run>& runs, float rectWidth, float rectHeight,
                    float pixelsPerUnit);

}  // namespace engine::desktop
