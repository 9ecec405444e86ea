#include "level/bar.h"

#include "platform/content/reflect.h"

void Bar::Start() {
  StartCoroutine(Cycle());
}

// One routine for the barrier's whole life: closed for `disableime`, open for `enableTime`, and again.
engine::Coroutine Bar::Cycle() {
  for (;;) {
    co_await engine::WaitForSecondsRealtime{disableime};
    if (total_bar) total_bar->SetActive(false);
    co_await engine::WaitForSecondsRealtime{enableTime};
    if (total_bar) total_bar->SetActive(true);
  }
}

BARRICADE_COMPONENT(Bar) {
  t.field("total_bar", &Bar::total_bar);
  t.field("enableTime", &Bar::enableTime);
  t.field("disableime", &Bar::disableime);
}
