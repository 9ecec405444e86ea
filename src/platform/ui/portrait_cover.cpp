/*
 * Keeps one full-screen canvas in step with the engine's suspended state. The render step builds
 * it on the first suspended frame, under a root remembered in root_, and afterwards only switches
 * that root on or off. Everything on the cover hangs from the root, so the one switch shows or
 * hides it all.
 */
#include "platform/ui/portrait_cover.h"

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

GameObject* band(GameObject* parent, const char* name, float y, float height) {
  GameObject* g = parent->engine()->createObject(name);
  g->transform().SetParent(&parent->transform(), false);
  auto* rt = g->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0.5f};
  rt->anchorMax = {1, 0.5f};
  rt->anchoredPosition = {0, y};
  // The anchors span the parent's width, so the negative width is taken off it: a parent 1080
  // units wide gives a band of 960.
  rt->sizeDelta = {-120, height};  // a margin either side
  return g;
}

void label(GameObject* g, const char* text, int size, Color color, FontStyle style) {
  auto* t = g->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->fontStyle = style;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
}

}  // namespace

void PortraitCover::build() {
  GameObject* root = engine()->createObject("PortraitCover");
  root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
  engine()->dontDestroyOnLoad(root);
  // The backdrop takes every pointer, so nothing under the cover is pressed.
  GameObject* shade = engine()->createObject("backdrop");
  shade->transform().SetParent(&root->transform(), false);
  shade->AddComponent<Image>()->color = Color{0.06f, 0.07f, 0.1f, 1};
  label(band(root, "turnIcon", 260, 320), "\u21BB", 300, Color{1, 0.78f, 0.1f, 1}, FontStyle::Bold);
  label(band(root, "turnTitle", 0, 140), "TURN YOUR PHONE", 96, Color{1, 1, 1, 1}, FontStyle::Bold);
  label(band(root, "turnHint", -130, 80), "THE GAME PLAYS IN LANDSCAPE", 44, Color{0.75f, 0.78f, 0.85f, 1},
        FontStyle::Normal);
  root_ = root;
}

void PortraitCover::render() {
  if (!engine()) return;
  bool covered = engine()->suspended();
  if (covered && !root_) build();
  // A root that is gone reads as null here, and the next suspended frame builds another.
  if (GameObject* root = root_.get(); root && root->activeSelf() != covered) root->SetActive(covered);
}

}  // namespace engine
