#pragma once
// The garage's paint shop: one button per colour of the car on show, each with a lock icon and a price label,
// and a buy button while a locked colour is tried on. Free and bought colours are worn at once; a locked one
// is tried on until it is bought (coins or a rewarded advert), another colour is chosen, or the player leaves
// the garage.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

class CarColor;

enum class ItemType { Color = 0, Ring = 1, Mirror = 2 };

class CarCuztomizationManager : public engine::Component {
 public:
  // The paint shop of the loaded scene, looked up on first use and again once the cached one is gone.
  static CarCuztomizationManager* Instance();

  ItemType itemType = ItemType::Color;
  int itemID = 0;
  std::vector<engine::Ref<engine::Text>> colorPriceTexts;
  std::vector<engine::Ref<engine::GameObject>> colorLocks;
  engine::Ref<engine::GameObject> buyButton;

  void SelectColor(int index);
  void UpdateLocks();
  void OnBuyClick();
  void BuyCurrentItem();
  void OnCancelBuyClick();

 private:
  // The current car paint when it has colour `index` (priced and in its palette); null with no car on show,
  // or with an error logged for an index outside the car's colours.
  CarColor* shownCar(int index, const char* action) const;
  void showUnlocked(int index);
};
