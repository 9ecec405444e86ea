/*
 * Mirrors the state of AdScreen and ConsentSdk into UI objects once per render. Three steps
 * compare that state with what already stands under the root canvas, then create, update or
 * destroy objects, so nothing here decides when an advert starts or ends. Clicks travel the other
 * way: button handlers look the service up again and call it, and the next render shows the
 * result. Sibling order under the root is the stacking order, which is why parts are moved to the
 * end after something is built.
 */
#include "platform/sdk/ad_overlay.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/ui/ui.h"

namespace engine::sdk {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Equal anchors make size the real size; anchors that differ on an axis stretch the object with
// its parent, and size is then added to the parent's. The consent title, stretched across a 1200
// unit dialog with -80, comes out 1120 wide.
GameObject* child(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                  Vector2 pivot, Vector2 position, Vector2 size) {
  GameObject* c = parent->engine()->createObject(name);
  c->transform().SetParent(&parent->transform(), false);
  auto* rt = c->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return c;
}

Text* label(GameObject* g, const std::string& text, int size, Color color) {
  auto* t = g->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  // Labels sit on top of buttons, so they must not take the click meant for the button beneath.
  t->raycastTarget = false;
  return t;
}

// Anchor point of a banner position code.
Vector2 anchorOf(const std::string& position) {
  // Starts from the centre and lets each word found move one axis, so "topleft" gives {0, 1},
  // "bottom" gives {0.5, 0} and "center" stays at {0.5, 0.5}.
  float x = 0.5f, y = 0.5f;
  if (position.find("top") != std::string::npos) y = 1;
  if (position.find("bottom") != std::string::npos) y = 0;
  if (position.find("left") != std::string::npos) x = 0;
  if (position.find("right") != std::string::npos) x = 1;
  return {x, y};
}

}  // namespace

GameObject* AdOverlay::root() {
  // Built on first need and kept across scene loads, so a run that shows no advert or consent form
  // never gets the canvas.
  if (GameObject* g = root_.get()) return g;
  GameObject* g = engine()->createObject("AdOverlay");
  auto* canvas = g->AddComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  engine()->dontDestroyOnLoad(g);
  root_ = g;
  return g;
}

void AdOverlay::render() {
  if (!engine()) return;
  showBanners();
  showFullScreen();
  showConsentForm();
}

// The panel is built when an advert is up and no panel exists; after that only the countdown, the
// close button and its label change from frame to frame.
void AdOverlay::showFullScreen() {
  AdScreen* screen = AdScreen::of(*engine());
  const AdScreen::FullScreen* ad = screen ? screen->current() : nullptr;
  if (!ad) {
    if (GameObject* p = panel_.get()) Destroy(p);
    // Clearing the reference makes the next advert build a new panel with its own title.
    panel_.reset();
    return;
  }
  if (!panel_) {
    GameObject* panel = child(root(), "AdPanel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    panel->AddComponent<Image>()->color = Color{0.07f, 0.08f, 0.11f, 0.97f};
    auto* body = panel->AddComponent<Button>();
    // The whole panel is one button. Its handler fetches the AdScreen at click time instead of
    // keeping the pointer from this render.
    body->onClick.AddListener(panel, [this] {
      if (AdScreen* s = engine() ? AdScreen::of(*engine()) : nullptr) s->click();
    });
    GameObject* title = child(panel, "AdTitle", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 60}, {0, 160});
    label(title, upper(networkName(ad->network)) + " " + upper(formatName(ad->format)), 96,
          Color{1, 1, 1, 1});
    GameObject* note = child(panel, "AdNote", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -80}, {0, 80});
    label(note, "TEST ADVERT", 48, Color{0.7f, 0.75f, 0.8f, 1});
    GameObject* count = child(panel, "AdCountdown", {0, 1}, {0, 1}, {0, 1}, {40, -30}, {600, 90});
    count->GetComponent<RectTransform>()->area = LayoutArea::Safe;
    countdown_ = label(count, "", 48, Color{0.9f, 0.9f, 0.9f, 1});
    GameObject* close = child(panel, "AdClose", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {220, 110});
    close->GetComponent<RectTransform>()->area = LayoutArea::Safe;  // clear of a notch
    close->AddComponent<Image>()->color = Color{0.95f, 0.95f, 0.95f, 1};
    close->AddComponent<Button>()->onClick.AddListener(close, [this] {
      if (AdScreen* s = engine() ? AdScreen::of(*engine()) : nullptr) s->close();
    });
    GameObject* closeText = child(close, "AdCloseLabel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    closeLabel_ = label(closeText, "CLOSE", 44, Color{0.1f, 0.1f, 0.12f, 1});
    close_ = close;
    panel_ = panel;
  }
  // Rounded up so the count reaches 0 only at the end: with a duration of 5 and 3.2 seconds
  // elapsed, 1.8 is left and "CLOSE IN 2" shows. The max keeps a late frame from going negative.
  int left = static_cast<int>(std::ceil(std::max(0.0, ad->duration - screen->elapsed())));
  bool done = screen->closable();
  if (Text* t = countdown_.get()) t->text = done ? "" : "CLOSE IN " + std::to_string(left);
  bool rewarded = ad->format == AdFormat::Rewarded;
  // Other formats have no button until the countdown is over. A rewarded advert has it from the
  // start, labelled "SKIP", and AdScreen::close() turns such an early press into a skip.
  if (GameObject* c = close_.get()) c->SetActive(done || rewarded);
  if (Text* t = closeLabel_.get()) t->text = done ? "CLOSE" : "SKIP";
}

// Rebuilds all banners or none. The banners are flattened to a key such as "admob/banner/bottom;"
// and compared with the key of the last build, so an unchanged set costs no objects. With no
// banners the key is empty, equal to the initial value, and the root is not created.
void AdOverlay::showBanners() {
  AdScreen* screen = AdScreen::of(*engine());
  std::string shown;
  if (screen)
    for (const auto& b : screen->banners())
      shown += std::string(networkName(b.network)) + "/" + std::string(formatName(b.format)) + "/" +
               b.position + ";";
  if (shown == bannersShown_) return;
  bannersShown_ = shown;
  // Reads the reference rather than calling root(), since removing banners should not create the
  // canvas.
  if (GameObject* r = root_.get())
    for (Transform* t : r->transform().children())
      if (t->gameObject()->name().starts_with("AdBanner")) Destroy(t->gameObject());
  if (!screen) return;
  for (const auto& b : screen->banners()) {
    // One point serves as both anchors and the pivot, which puts the banner inside its corner:
    // "bottomright" gives {1, 0}, so the banner's bottom right corner meets that of the safe area.
    Vector2 a = anchorOf(b.position);
    GameObject* g = child(
        root(), "AdBanner " + std::string(networkName(b.network)) + " " + std::string(formatName(b.format)),
        a, a, a, {}, AdScreen::unitsOf(b));
    // Placed in the safe area, as a phone's advert SDK does.
    g->GetComponent<RectTransform>()->area = LayoutArea::Safe;
    g->AddComponent<Image>()->color =
        b.format == AdFormat::MRec ? Color{0.25f, 0.55f, 0.85f, 1} : Color{0.95f, 0.75f, 0.2f, 1};
    GameObject* text = child(g, "AdBannerLabel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    label(text, upper(networkName(b.network)) + " " + upper(formatName(b.format)), 40,
          Color{0.08f, 0.08f, 0.1f, 1});
  }
  // A full-screen advert stays above the banners.
  if (GameObject* p = panel_.get()) p->transform().SetAsLastSibling();
}

}  // namespace engine::sdk

namespace engine::sdk {

// The dialog follows formShowing(): it is built once when the form appears and destroyed when the
// form goes. Its content is fixed, so an existing dialog needs no update.
void AdOverlay::showConsentForm() {
  ConsentSdk* consent = engine()->service<ConsentSdk>();
  if (!consent || !consent->formShowing()) {
    if (GameObject* d = consent_.get()) Destroy(d);
    consent_.reset();
    return;
  }
  if (consent_) return;
  GameObject* dialog =
      child(root(), "ConsentDialog", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {1200, 600});
  dialog->AddComponent<Image>()->color = Color{0.96f, 0.96f, 0.97f, 1};
  GameObject* title = child(dialog, "ConsentTitle", {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-80, 200});
  label(title, "THIS GAME ASKS FOR YOUR CONSENT\nTO PERSONALISED ADVERTS", 52, Color{0.1f, 0.1f, 0.12f, 1});
  // The answer is a member function pointer, captured by value in the click handler because that
  // handler outlives this call.
  auto button = [&](const char* name, const char* text, float x, Color color, void (ConsentSdk::*answer)()) {
    GameObject* b = child(dialog, name, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, 60}, {440, 130});
    b->AddComponent<Image>()->color = color;
    b->AddComponent<Button>()->onClick.AddListener(b, [this, answer] {
      // The form is checked again at click time, so a click that lands after the form has gone but
      // before the dialog is removed does not answer twice.
      if (ConsentSdk* c = engine() ? engine()->service<ConsentSdk>() : nullptr; c && c->formShowing())
        (c->*answer)();
    });
    GameObject* t = child(b, std::string(name) + "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    label(t, text, 48, Color{1, 1, 1, 1});
  };
  button("consentAccept", "CONSENT", 260, Color{0.16f, 0.45f, 0.85f, 1}, &ConsentSdk::accept);
  button("consentDeny", "DO NOT CONSENT", -260, Color{0.4f, 0.42f, 0.46f, 1}, &ConsentSdk::deny);
  // Above a full-screen advert and the banners.
  dialog->transform().SetAsLastSibling();
  consent_ = dialog;
}

}  // namespace engine::sdk
