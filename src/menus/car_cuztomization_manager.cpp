/*
 * Tries on, sells and grants paint colours for the car held in CarColor::Instance. SelectColor
 * either wears a colour at once or leaves it as a trial and notes it in itemID; OnBuyClick then
 * takes the coins and hands over to BuyCurrentItem, while OnCancelBuyClick drops the trial. The
 * bought flag SV::ColorID is read and written for whichever colour SV::selectedColorIndex points
 * at, so that index must be set before each use of the flag.
 */
#include "menus/car_cuztomization_manager.h"

#include <string>

#include "analytics/firebase_setup.h"
#include "menus/main_menu.h"
#include "platform/content/reflect.h"
#include "platform/services/log.h"
#include "state/static_variables.h"
#include "vehicle/car_color.h"

using SV = Static_Variables;

namespace {

engine::Ref<CarCuztomizationManager> instance;

const std::string kPurchased = "purchased";

// "car_3_color_index_": the car on show's paint as analytics names it.
std::string carColourOption() {
  return SV::carName + std::to_string(SV::carIndex) + SV::carColorIndexName;
}

// Colour indexes are checked against the car's own lists, not against this shared list of names,
// so it has its own bounds check and gives an empty name outside it.
std::string colourName(int index) {
  if (index < 0 || index >= static_cast<int>(SV::carColorName.size())) return "";
  return SV::carColorName[static_cast<size_t>(index)];
}

// Whether colour `index` still has to be bought for the car on show; points the stored bought flag at that
// colour first. Colours that cost nothing and the colour the car comes in are never locked.
bool locked(const CarColor& car, int index) {
  // Callers must pass an index inside colorPrice, as it is not checked here. This write has to
  // come before ColorID is read, or the flag of another colour would decide.
  SV::selectedColorIndex = index;
  // With price 500, index 2 and default colour 0, the colour is locked until its flag is exactly
  // 1; with price 0 it is open whatever the flag says.
  return car.colorPrice[static_cast<size_t>(index)] > 0 && index != car.defaultColorIndex &&
         SV::ColorID.get() != 1;
}

// Gives null both for an index outside the list and for an empty reference, so one null check
// covers a shop with fewer icons or labels than the car has colours.
template <class T>
T* at(const std::vector<engine::Ref<T>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

void show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (engine::GameObject* g = object.get()) g->SetActive(visible);
}

}  // namespace

CarCuztomizationManager* CarCuztomizationManager::Instance() {
  if (!instance) instance = engine::FindObjectOfType<CarCuztomizationManager>(true);
  return instance.get();
}

CarColor* CarCuztomizationManager::shownCar(int index, const char* action) const {
  CarColor* car = CarColor::Instance.get();
  if (!car) return nullptr;
  const int count = static_cast<int>(car->colorPrice.size());
  // The two lists may differ in length and the index must lie in both: with 5 prices and 4 palette
  // entries, index 4 is refused.
  if (index < 0 || index >= count || index >= static_cast<int>(car->ColorPalet.size())) {
    engine::Log::error("CarCuztomizationManager: " + std::string(action) + " colour " +
                       std::to_string(index) + " of car " + std::to_string(SV::carIndex) + ", which has " +
                       std::to_string(count) + " priced colours and " +
                       std::to_string(car->ColorPalet.size()) + " palette entries; ignored");
    return nullptr;
  }
  return car;
}

void CarCuztomizationManager::showUnlocked(int index) {
  if (engine::GameObject* lock = at(colorLocks, index)) lock->SetActive(false);
  if (engine::Text* label = at(colorPriceTexts, index)) label->text = kPurchased;
}

void CarCuztomizationManager::SelectColor(int index) {
  CarColor* car = shownCar(index, "selected");
  if (!car) return;
  if (locked(*car, index)) {
    // A trial only: ColorIndex and actualColorIndex keep the worn colour. itemType and itemID tell
    // OnBuyClick what is being offered.
    car->SetColor(index);
    itemType = ItemType::Color;
    itemID = index;
    show(buyButton, true);
    if (FirebaseSetup* fb = FirebaseSetup::Instance())
      fb->ColorSelectClickEvent(carColourOption() + colourName(index));
    return;
  }
  car->SetColor(index);
  itemID = index;
  SV::ColorIndex = index;
  // Copied after SetColor, as in a purchase; this and the ColorIndex write are what separate
  // wearing a colour from trying it on.
  car->actualColorIndex = car->tempColorIndex;
  show(buyButton, false);
}

void CarCuztomizationManager::UpdateLocks() {
  CarColor* car = CarColor::Instance.get();
  if (!car) return;
  const int count = static_cast<int>(car->colorPrice.size());
  // A mismatch is only logged; the loop still runs over all priced colours, and at() skips the
  // missing icons and labels.
  if (static_cast<int>(colorLocks.size()) < count || static_cast<int>(colorPriceTexts.size()) < count)
    engine::Log::error("CarCuztomizationManager: car " + std::to_string(SV::carIndex) + " has " +
                       std::to_string(count) + " priced colours but the paint shop has " +
                       std::to_string(colorLocks.size()) + " lock icons and " +
                       std::to_string(colorPriceTexts.size()) + " price labels; the extra colours show none");
  // Each locked() call moves SV::selectedColorIndex, so the loop leaves it at the last colour,
  // count - 1. Code that uses the bought flag afterwards must point it again, as BuyCurrentItem
  // does.
  for (int i = 0; i < count; ++i) {
    if (!locked(*car, i)) {
      showUnlocked(i);
      continue;
    }
    if (engine::GameObject* lock = at(colorLocks, i)) lock->SetActive(true);
    if (engine::Text* label = at(colorPriceTexts, i)) {
      label->text = std::to_string(car->colorPrice[static_cast<size_t>(i)]);
      label->gameObject()->SetActive(true);
    }
  }
}

void CarCuztomizationManager::OnBuyClick() {
  if (itemType != ItemType::Color) return;
  CarColor* car = shownCar(itemID, "bought");
  if (!car) return;
  const int price = car->colorPrice[static_cast<size_t>(itemID)];
  Main_Menu* menu = Main_Menu::Instance();
  // Having exactly the price is enough: 500 coins buy a colour for 500 and leave 0.
  if (SV::Coins.get() < price) {
    if (menu) menu->ShowPopupPanel(Main_Menu::notEnoughCoinsTitle, Main_Menu::notEnoughCoinsText);
    return;
  }
  Static_Variables::SaveBatch paid;  // the coins and the colour, or neither
  // Widened before the minus sign, so the negation cannot overflow an int.
  SV::AddCoins(-int64_t{price});
  if (menu) menu->UpdateCoinsInUI();
  BuyCurrentItem();
  paid.end();
  // Reported after the batch has ended. BuyCurrentItem has already updated actualColorIndex, so
  // the name sent is that of the bought colour.
  if (FirebaseSetup* fb = FirebaseSetup::Instance())
    fb->GarageCarUpgradeByCoinsClickEvent(carColourOption(), price, colourName(car->actualColorIndex),
                                          SV::currency[0], SV::GetTimeStamp());
}

// Grants the colour in itemID without looking at price or coins, so the caller must have settled
// the payment first.
void CarCuztomizationManager::BuyCurrentItem() {
  CarColor* car = shownCar(itemID, "granted");
  if (!car) return;
  // Must precede the ColorID write below, which marks whichever colour this index points at.
  SV::selectedColorIndex = itemID;
  Static_Variables::SaveBatch granted;
  SV::ColorID = 1;
  SV::ColorIndex = itemID;
  granted.end();
  car->actualColorIndex = car->tempColorIndex;
  showUnlocked(itemID);
  show(buyButton, false);
}

void CarCuztomizationManager::OnCancelBuyClick() {
  if (CarColor* car = CarColor::Instance.get()) car->CancelCarColor();
  show(buyButton, false);
}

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
