/*
 * Turns runs of rich text into a positioned, premultiplied image. The runs are cut into tokens
 * once, then Shaper wraps them into lines at a trial size, and fitLayout repeats that in a binary
 * search until the result fits the rectangle. draw then paints the chosen layout, and layoutText
 * places the image by its anchor. Fonts come from FontLibrary, which owns them, so it must outlive
 * each layout that points to them.
 */
#include "platform/desktop/text_layout.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace engine::desktop {

namespace {

const char* kFontDir = BARRICADE_FONT_DIR;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the font " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class TokenKind { Text, Space, Newline };
struct Token {
  TokenKind kind;
  // Index into the runs, which leads back to the font and colour.
  size_t run;
  std::string text;
};

// "a  b\n" gives Text, Space, Space, Text, Newline. Dropping '\r' makes "\r\n" one line break. A
// word that changes style midway becomes adjacent Text tokens, which layout joins again.
std::vector<Token> tokenize(const std::vector<Text::Run>& runs) {
  std::vector<Token> out;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& s = runs[r].text;
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == '\n') {
        out.push_back({TokenKind::Newline, r, {}});
        ++i;
      } else if (c == '\r') {
        ++i;
      } else if (c == ' ' || c == '\t') {
        // A tab is stored as one space, which also lets draw recognise it by its text.
        out.push_back({TokenKind::Space, r, " "});
        ++i;
      } else {
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r') ++j;
        out.push_back({TokenKind::Text, r, s.substr(i, j - i)});
        i = j;
      }
    }
  }
  return out;
}

struct Item {
  size_t run;
  std::string text;
  TTF_Font* font;
  // Measured from the line's left edge; draw adds the alignment shift.
  float x;
  int width;
};
struct Line {
  std::vector<Item> items;
  float width = 0;
  int ascent = 0;
  int height = 0;
};

struct Layout {
  std::vector<Line> lines;
  float width = 0;
  int height = 0;
};

class Shaper {
 public:
  Shaper(FontLibrary& fonts, const std::vector<Text::Run>& runs, float pixelsPerUnit, float shrink)
      : fonts_(fonts), runs_(runs), ppu_(pixelsPerUnit), shrink_(shrink) {}

  // Size 20 at 1.5 pixels per unit and shrink 0.8 gives 24 pixels. Each run is rounded by itself
  // and kept at 1 or more.
  TTF_Font* fontOf(size_t run) {
    const Text::Run& r = runs_[run];
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(r.size) * ppu_ * shrink_)));
    return fonts_.font(r.bold, r.italic, px);
  }
  int width(size_t run, const std::string& text) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(fontOf(run), text.c_str(), &w, &h) != 0) return 0;
    return w;
  }

  // Greedy wrapping: a word goes on the current line if it fits there, otherwise it starts the
  // next.
  Layout layout(const std::vector<Token>& tokens, float maxWidth) {
    Layout out;
    Line line;
    // Spaces wait here until the next word shows whether the line goes on, so those at a break or
    // at the end of a line add no width.
    std::vector<const Token*> spaces;
    auto finish = [&] {
      // An empty line still needs a height and takes it from the first run, so the runs must not
      // be empty; both public functions return early in that case.
      if (line.items.empty()) {
        TTF_Font* f = fontOf(0);
        line.ascent = TTF_FontAscent(f);
        line.height = TTF_FontLineSkip(f);
      }
      out.width = std::max(out.width, line.width);
      out.height += line.height;
      out.lines.push_back(std::move(line));
      line = Line{};
      spaces.clear();
    };
    auto place = [&](size_t run, const std::string& text) {
      TTF_Font* f = fontOf(run);
      int w = width(run, text);
      line.items.push_back({run, text, f, line.width, w});
      line.width += static_cast<float>(w);
      line.ascent = std::max(line.ascent, TTF_FontAscent(f));
      line.height = std::max(line.height, TTF_FontLineSkip(f));
    };
    size_t i = 0;
    while (i < tokens.size()) {
      const Token& t = tokens[i];
      if (t.kind == TokenKind::Newline) {
        finish();
        ++i;
      } else if (t.kind == TokenKind::Space) {
        spaces.push_back(&t);
        ++i;
      } else {
        // Measures all adjacent Text tokens as one word, so a line never breaks where only the
        // style changes.
        size_t end = i;
        int wordWidth = 0;
        while (end < tokens.size() && tokens[end].kind == TokenKind::Text) {
          wordWidth += width(tokens[end].run, tokens[end].text);
          ++end;
        }
        int spaceWidth = 0;
        for (const Token* s : spaces) spaceWidth += width(s->run, s->text);
        // With a limit of 100, a line of 60, a space of 5 and a word of 40 make 105, so the line
        // breaks. A word too wide for an empty line is placed anyway, and the excess width then
        // makes fitLayout shrink the text.
        if (!line.items.empty() &&
            line.width + static_cast<float>(spaceWidth + wordWidth) > maxWidth + 0.5f) {
          finish();
        } else {
          for (const Token* s : spaces) place(s->run, s->text);
        }
        spaces.clear();
        for (size_t k = i; k < end; ++k) place(tokens[k].run, tokens[k].text);
        i = end;
      }
    }
    // Text without any tokens still gives one line, and "a\n" gives two, the second empty.
    if (!line.items.empty() || out.lines.empty() ||
        (!tokens.empty() && tokens.back().kind == TokenKind::Newline))
      finish();
    return out;
  }

 private:
  FontLibrary& fonts_;
  const std::vector<Text::Run>& runs_;
  float ppu_;
  float shrink_;
};

uint8_t channel(Uint32 pixel, Uint32 mask, Uint8 shift) {
  return static_cast<uint8_t>((pixel & mask) >> shift);
}

void draw(const Layout& layout, const std::vector<Text::Run>& runs, TextAnchor alignment, TextImage& image) {
  image.width = static_cast<int>(std::ceil(layout.width));
  image.height = layout.height;
  // Zero is transparent black, the start value the blending below relies on.
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
  int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  int top = 0;
  for (const Line& line : layout.lines) {
    // For an image 100 wide and a line of 60, the slack of 40 starts the line at 0, 20 or 40.
    float slack = static_cast<float>(image.width) - line.width;
    float x0 = column == 0 ? 0.0f : (column == 1 ? std::floor(slack * 0.5f) : slack);
    for (const Item& item : line.items) {
      if (item.text == " ") continue;
      const Color& c = runs[item.run].color;
      // Drawn in white so that the surface's alpha is pure glyph coverage; the run's colour is
      // applied per pixel below.
      SDL_Color white{255, 255, 255, 255};
      SDL_Surface* s = TTF_RenderUTF8_Blended(item.font, item.text.c_str(), white);
      if (!s) continue;
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (!rgba) continue;
      SDL_LockSurface(rgba);
      const SDL_PixelFormat* f = rgba->format;
      int ox = static_cast<int>(x0 + item.x);
      // Lines up baselines: with a line ascent of 30, a font with ascent 20 starts 10 pixels
      // lower.
      int oy = top + line.ascent - TTF_FontAscent(item.font);
      float alpha = Mathf::Clamp01(c.a);
      for (int y = 0; y < rgba->h; ++y) {
        int dy = oy + y;
        if (dy < 0 || dy >= image.height) continue;
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(rgba->pixels) +
                                                            static_cast<ptrdiff_t>(y) * rgba->pitch);
        for (int x = 0; x < rgba->w; ++x) {
          int dx = ox + x;
          if (dx < 0 || dx >= image.width) continue;
          float a = channel(row[x], f->Amask, f->Ashift) / 255.0f * alpha;
          if (a <= 0) continue;
          uint8_t* d = &image.pixels[(static_cast<size_t>(dy) * static_cast<size_t>(image.width) +
                                      static_cast<size_t>(dx)) *
                                     4];
          // Premultiplied source-over: half-transparent red on an empty pixel stores 128, 0, 0,
          // 128.
          const float src[4] = {Mathf::Clamp01(c.r) * a, Mathf::Clamp01(c.g) * a, Mathf::Clamp01(c.b) * a, a};
          for (int k = 0; k < 4; ++k)
            d[k] = static_cast<uint8_t>(std::lround(src[k] * 255.0f + d[k] * (1.0f - a)));
        }
      }
      SDL_UnlockSurface(rgba);
      SDL_FreeSurface(rgba);
    }
    top += line.height;
  }
}

}  // namespace

FontLibrary::FontLibrary() {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  regular_ = readFile(std::string(kFontDir) + "/DejaVuSans.ttf");
  bold_ = readFile(std::string(kFontDir) + "/DejaVuSans-Bold.ttf");
}

FontLibrary::~FontLibrary() {
  // Fonts must be closed before TTF_Quit and while the file bytes they read from still exist.
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  TTF_Quit();
}

TTF_Font* FontLibrary::font(bool bold, bool italic, int pixelSize) {
  auto key = std::make_tuple(bold, italic, pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const auto& bytes = bold ? bold_ : regular_;
  // The stream reads straight from the vector without copying, so regular_ and bold_ must not
  // change while a font is open. The 1 below hands the stream to SDL_ttf to close.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  TTF_Font* f = TTF_OpenFontRW(rw, 1, pixelSize);
  if (!f) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  if (italic) TTF_SetFontStyle(f, TTF_STYLE_ITALIC);
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_.emplace(key, f);
  return f;
}

namespace {

struct Fitted {
  Layout layout;
  float shrink = 1;
  bool fits = true;
};

// The largest whole pixel size of the largest run at which the runs fit; the smallest size when none does.
Fitted fitLayout(FontLibrary& fonts, const std::vector<Text::Run>& runs, float rectWidth, float rectHeight,
                 float pixelsPerUnit) {
  std::vector<Token> tokens = tokenize(runs);
  int largest = 1;
  for (const auto& r : runs) largest = std::max(largest, r.size);
  // The largest run's unshrunk pixel size. Trial sizes are fractions of it: 30 of 40 gives shrink
  // 0.75, which takes a 20 pixel run to 15.
  const int full = std::max(1, static_cast<int>(std::lround(static_cast<float>(largest) * pixelsPerUnit)));

  auto fits = [&](const Layout& l) {
    return l.width <= rectWidth + 0.5f && static_cast<float>(l.height) <= rectHeight + 0.5f;
  };
  auto at = [&](int px) {
    float shrink = static_cast<float>(px) / static_cast<float>(full);
    return std::make_pair(Shaper(fonts, runs, pixelsPerUnit, shrink).layout(tokens, rectWidth), shrink);
  };
  Fitted out;
  std::tie(out.layout, out.shrink) = at(full);
  out.fits = fits(out.layout);
  if (!out.fits && full > kMinPixels) {
    int lo = kMinPixels, hi = full - 1;
    while (lo < hi) {
      // Rounds up so that lo = 6, hi = 7 tries 7; rounding down would try 6 forever.
      int mid = (lo + hi + 1) / 2;
      if (fits(at(mid).first))
        lo = mid;
      else
        hi = mid - 1;
    }
    // The search never tests its lower bound, so the fit is checked again here.
    std::tie(out.layout, out.shrink) = at(lo);
    out.fits = fits(out.layout);
  }
  return out;
}

}  // namespace

TextImage layoutText(FontLibrary& fonts, const std::vector<Text::Run>& runs, TextAnchor alignment,
                     float rectWidth, float rectHeight, float pixelsPerUnit) {
  TextImage image;
  if (runs.empty() || pixelsPerUnit <= 0) return image;
  Fitted fitted = fitLayout(fonts, runs, rectWidth, rectHeight, pixelsPerUnit);
  const Layout& layout = fitted.layout;
  draw(layout, runs, alignment, image);
  image.shrink = fitted.shrink;
  image.lines = static_cast<int>(layout.lines.size());
  int column = static_cast<int>(alignment) % 3;
  int row = static_cast<int>(alignment) / 3;  // 0 upper, 1 middle, 2 lower
  float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  image.x = column == 0 ? 0.0f : (column == 1 ? (rectWidth - w) * 0.5f : rectWidth - w);
  // y counts up from the bottom: a 40 pixel image in a 100 pixel rectangle sits at 60, 30 or 0.
  image.y = row == 0 ? rectHeight - h : (row == 1 ? (rectHeight - h) * 0.5f : 0.0f);
  return image;
}

float fittingShrink(FontLibrary& fonts, const std::vector<Text::Run>& runs, float rectWidth, float rectHeight,
                    float pixelsPerUnit) {
  if (runs.empty() || pixelsPerUnit <= 0) return 1;
  Fitted fitted = fitLayout(fonts, runs, rectWidth, rectHeight, pixelsPerUnit);
  // A real shrink is above 0, so 0 is free to mean that nothing fits.
  return fitted.fits ? fitted.shrink : 0;
}

}  // namespace engine::desktop
