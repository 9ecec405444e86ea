#pragma once
// The layout check: what is wrong with the current frame's UI, read from the scene's own rectangles.
//
// A control is an active object with an enabled, interactable Button or another enabled pointer handler
// (EventTrigger, drag handlers...) that a pointer at its centre reaches (the advert overlay aside), unless it
// covers the whole screen (a drag area, a backdrop). Findings, in screen pixels:
//   overlap       two controls, neither inside the other, share more than a pixel each way
//   off-screen    a control reaches past the screen's edge
//   outside-safe  a control reaches past the safe area (a notch, rounded corners)
//   under-advert  a control meets the rectangle of a banner or MREC the advert overlay shows
//   small-target  a control narrower or lower than a twelfth of the screen's shorter side
//   covered       a visible picture or label, no part of a control, drawn in front of part of a control
//   text          a label does not fit its box even shrunk by the text layout, or only below half its size
// A part of a control or label outside a RectMask2D above it is not seen, so it counts for nothing; a
// control wholly outside its mask (a scrolled strip's hidden pages) is no control.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Text;

struct LayoutFinding {
  std::string rule;  // "overlap", "off-screen", ...
  std::string what;  // the objects and their rectangles
};

// How the text layout fits a label into a box of pixels, its sizes taken times pixelsPerUnit: the shrink it
// applies (1 when it fits as it is), or 0 when it does not fit even at the smallest size.
using TextFitter =
    std::function<float(const Text& label, float widthPx, float heightPx, float pixelsPerUnit)>;

struct LayoutCheck {
  // The smallest touch target, as a share of the screen's shorter side.
  static constexpr float kMinTarget = 1.0f / 12.0f;
  // A label the layout must shrink below this share of its size to fit is too small to read.
  static constexpr float kMinShrink = 0.5f;
  // Rectangles closer than this (pixels) do not count as overlapping or reaching past an edge.
  static constexpr float kSlack = 1.0f;

  // Every finding of the engine's current UI; labels are not measured when `fitText` is empty.
  static std::vector<LayoutFinding> run(const TextFitter& fitText);
  // "2400x1080 safe [86 43 2228 1037]": the screen the findings were made on.
  static std::string screenText();
  static std::string rectText(const Rect& r);
};

}  // namespace engine
