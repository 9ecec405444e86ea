/*
 * Checks how a label becomes a laid-out image: strings become styled runs, layoutText wraps,
 * shrinks and places them in a rectangle, and the tests read back size, position, line count and
 * pixels. fittingShrink is held against layoutText, since a layout check helps only if it measures
 * the scale that drawing applies. Rectangles are given in pixels and font sizes in canvas units,
 * and y grows upwards from the rectangle's bottom edge.
 */
#include "platform/desktop/text_layout.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::Text;
using engine::TextAnchor;
using engine::desktop::fittingShrink;
using engine::desktop::FontLibrary;
using engine::desktop::layoutText;

namespace {

std::vector<Text::Run> plain(const std::string& s, int size) {
  return {Text::Run{s, Color::white(), false, false, size}};
}

// Columns of the image that hold any glyph pixel of roughly this colour.
int columnsOf(const engine::desktop::TextImage& image, int r, int g, int b) {
  // Pixels are read as packed rows of four bytes each. The alpha limit drops faint glyph edges,
  // and the break counts a column once however many of its pixels match, so the result measures
  // width and not ink.
  int count = 0;
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      if (p[3] > 200 && std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) {
        ++count;
        break;
      }
    }
  return count;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  FontLibrary fonts;
};

TEST_F(TextLayoutTest, ALabelThatFitsKeepsItsSizeAndSitsWhereItsAlignmentSays) {
  auto centre = layoutText(fonts, plain("PLAY", 40), TextAnchor::MiddleCenter, 400, 100, 1.0f);
  EXPECT_EQ(centre.shrink, 1.0f);
  EXPECT_EQ(centre.lines, 1);
  EXPECT_NEAR(centre.x, (400 - centre.width) / 2.0f, 0.5f);
  EXPECT_NEAR(centre.y, (100 - centre.height) / 2.0f, 0.5f);

  auto corner = layoutText(fonts, plain("PLAY", 40), TextAnchor::LowerRight, 400, 100, 1.0f);
  EXPECT_NEAR(corner.x + corner.width, 400, 0.5f);
  EXPECT_EQ(corner.y, 0.0f);
  auto top = layoutText(fonts, plain("PLAY", 40), TextAnchor::UpperLeft, 400, 100, 1.0f);
  EXPECT_EQ(top.x, 0.0f);
  EXPECT_NEAR(top.y + top.height, 100, 0.5f);

  // The canvas scale turns canvas units into pixels.
  auto half = layoutText(fonts, plain("PLAY", 40), TextAnchor::MiddleCenter, 200, 50, 0.5f);
  // At scale 0.5 the 40-unit text is drawn 20 pixels high, so the width halves too; 3 pixels of
  // slack leave room for rounding.
  EXPECT_NEAR(half.width, centre.width / 2.0f, 3);
}

TEST_F(TextLayoutTest, ALongLabelWrapsAtSpacesAndShrinksUntilItFitsItsRectangle) {
  const std::string text = "TAP THE BUTTON BELOW TO WATCH A SHORT VIDEO AND DOUBLE YOUR COINS";
  // Wrapping comes before shrinking: with 400 pixels of height the text takes more lines and keeps
  // its full size.
  auto wrapped = layoutText(fonts, plain(text, 36), TextAnchor::UpperLeft, 300, 400, 1.0f);
  EXPECT_GT(wrapped.lines, 2);
  EXPECT_EQ(wrapped.shrink, 1.0f);
  EXPECT_LE(wrapped.width, 300);

  // The width is the same and the height falls from 400 to 80, so here it is the height that
  // forces the smaller size.
  auto tight = layoutText(fonts, plain(text, 36), TextAnchor::UpperLeft, 300, 80, 1.0f);
  EXPECT_LT(tight.shrink, 1.0f);
  EXPECT_LE(tight.width, 300);
  EXPECT_LE(tight.height, 80);

  // One word wider than the rectangle shrinks too, instead of spilling over.
  auto word = layoutText(fonts, plain("CONGRATULATIONS", 60), TextAnchor::MiddleCenter, 200, 100, 1.0f);
  EXPECT_LE(word.width, 200);
  EXPECT_EQ(word.lines, 1);
}

// The layout check's measure: the shrink the drawing applies, and 0 when the label fits at no size.
TEST_F(TextLayoutTest, TheFittingShrinkIsTheOneTheDrawingAppliesAndZeroWhenNothingFits) {
  const std::string text = "TAP THE BUTTON BELOW TO WATCH A SHORT VIDEO AND DOUBLE YOUR COINS";
  struct Case {
    std::string text;
    int size;
    float width, height, pixelsPerUnit;
  };
  for (const Case& c : {Case{"PLAY", 40, 400, 100, 1}, Case{text, 36, 300, 80, 1},
                        Case{text, 36, 300, 80, 0.5f}, Case{"CONGRATULATIONS", 60, 200, 100, 1}}) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width) + "x" + std::to_string(c.height));
    float shrink = fittingShrink(fonts, plain(c.text, c.size), c.width, c.height, c.pixelsPerUnit);
    EXPECT_GT(shrink, 0);
    // The floats are compared exactly, so both functions have to arrive at the shrink by the same
    // steps, not merely at a close value.
    EXPECT_EQ(shrink, layoutText(fonts, plain(c.text, c.size), TextAnchor::MiddleCenter, c.width, c.height,
                                 c.pixelsPerUnit)
                          .shrink);
  }
  EXPECT_EQ(fittingShrink(fonts, plain("PLAY", 40), 400, 100, 1), 1.0f);
  // Even at the smallest size one long word is wider than the box, or one line higher.
  EXPECT_EQ(fittingShrink(fonts, plain("CONGRATULATIONS", 60), 30, 100, 1), 0.0f);
  EXPECT_EQ(fittingShrink(fonts, plain("PLAY", 40), 400, 4, 1), 0.0f);
}

TEST_F(TextLayoutTest, RichTextRunsKeepTheirOwnColours) {
  Text::Run base{"", Color::white(), false, false, 40};
  // The base run supplies the style outside the tag, so the text after the closing tag goes back
  // to white at size 40.
  auto runs = Text::parseRichText("<color=red>RED</color> WHITE", base);
  auto image = layoutText(fonts, runs, TextAnchor::MiddleLeft, 600, 100, 1.0f);
  int red = columnsOf(image, 255, 0, 0), white = columnsOf(image, 255, 255, 255);
  EXPECT_GT(red, 40);
  EXPECT_GT(white, red);  // "WHITE" is the longer word
}

}  // namespace
