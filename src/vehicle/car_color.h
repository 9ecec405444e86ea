#pragma once
// A car's paint: applies the stored colour of the car when it is shown, previews palette entries for the
// paint shop and reverts an unbought preview. The car paint enabled last is the current one.
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

class CarColor : public engine::Component {
 public:
  static inline engine::Ref<CarColor> Instance;

  bool isMetallicColor = false;
  int defaultColorIndex = 0;
  int actualColorIndex = 0;
  int tempColorIndex = 0;
  engine::MaterialRef carBody;
  std::vector<engine::Color32> ColorPalet;
  std::vector<engine::Color32> candyColorPalet;
  std::vector<int> colorPrice;

  void SetColor(int index);
  void CancelCarColor();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void apply(int index);
};
