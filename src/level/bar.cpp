#include "level/bar.h"

#include "platform/content/reflect.h"
#include "state/extension_methods.h"

void Bar::Start() {
  ExtensionMethods::WaitMethods(
      this, [this] { Hide(); }, disableime, false, "");
}

void Bar::Hide() {
  if (total_bar) total_bar->SetActive(false);
  ExtensionMethods::WaitMethods(
      this, [this] { Show(); }, enableTime, false, "");
}

void Bar::Show() {
  if (total_bar) total_bar->SetActive(true);
  ExtensionMethods::WaitMethods(
      this, [this] { Hide(); }, disableime, false, "");
}

BARRICADE_COMPONENT(Bar) {
  t.field("total_bar", &Bar::total_bar);
  t.field("enableTime", &Bar::enableTime);
  t.field("disableime", &Bar::disableime);
}
