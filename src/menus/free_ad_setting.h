#pragma once
// Keeps a button that pays through a rewarded advert in step with advert availability: pressable and opaque
// while an advert can be shown, dimmed otherwise. The coin shop's free coins are once a calendar day; the
// doubled daily claim only while a claim is allowed.
#include <optional>
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"

class FreeAdSetting : public engine::Component {
 public:
  enumRewardType currentType = enumRewardType::CarBuy;
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> image;
  engine::Ref<engine::Text> adText;
  bool adReady = true;

  void Update() override;
  void EnableUI();
  void DisableUI(bool disable);
  // Whether the free coins have not been taken today.
  bool TodayDate();

 private:
  void setAlpha(float alpha);
  void setCaption(const std::string& caption);

  bool reportedNoButton_ = false;
  // The colours the scene gave the caption, picture and advert mark; dimming scales their alpha.
  std::optional<engine::Color> foundText_, foundImage_, foundAdText_;
};
