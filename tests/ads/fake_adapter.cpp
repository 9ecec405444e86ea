/*
 * Registers both test adapters for scenes; FakeAdAdapter exposes its name.
 */
#include "ads/fake_adapter.h"

#include "platform/content/reflect.h"

BARRICADE_COMPONENT_DERIVED(FakeAdAdapter, AdAdapter) {
  t.field("name", &FakeAdAdapter::name);
}

BARRICADE_COMPONENT_DERIVED(BareAdAdapter, AdAdapter) {}
