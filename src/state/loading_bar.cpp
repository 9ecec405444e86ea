/*
 * Redraws the bar each frame by moving the fill's right anchor, so progress 40 puts it at 0.4.
 */
#include "state/loading_bar.h"

#include <algorithm>

#include "platform/content/reflect.h"
#include "state/extension_methods.h"

BARRICADE_COMPONENT(LoadingBar) {
  t.field("fill", &LoadingBar::fill);
}

void LoadingBar::Update() {
  if (!fill) return;
  fill->anchorMin = {0, 0};
  fill->anchorMax = {std::clamp(ExtensionMethods::progress, 0, 100) / 100.0f, 1};
  fill->sizeDelta = {0, 0};
  fill->anchoredPosition = {0, 0};
}
