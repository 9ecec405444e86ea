#include "menus/car_cuztomization_manager.h"

#include "platform/content/reflect.h"

namespace {
engine::Ref<CarCuztomizationManager> instance;
}

CarCuztomizationManager* CarCuztomizationManager::Instance() {
  if (!instance) instance = engine::FindObjectOfType<CarCuztomizationManager>(true);
  return instance.get();
}

void CarCuztomizationManager::SelectColor(int) {}
void CarCuztomizationManager::UpdateLocks() {}
void CarCuztomizationManager::OnBuyClick() {}
void CarCuztomizationManager::BuyCurrentItem() {}
void CarCuztomizationManager::OnCancelBuyClick() {}

BARRICADE_COMPONENT(CarCuztomizationManager) {
  t.field("itemType", &CarCuztomizationManager::itemType, {"Color", "Ring", "Mirror"});
  t.field("itemID", &CarCuztomizationManager::itemID);
  t.field("colorPriceTexts", &CarCuztomizationManager::colorPriceTexts);
  t.field("colorLocks", &CarCuztomizationManager::colorLocks);
  t.field("buyButton", &CarCuztomizationManager::buyButton);
  t.method("SelectColor", &CarCuztomizationManager::SelectColor);
  t.method("OnBuyClick", &CarCuztomizationManager::OnBuyClick);
  t.method("OnCancelBuyClick", &CarCuztomizationManager::OnCancelBuyClick);
}
