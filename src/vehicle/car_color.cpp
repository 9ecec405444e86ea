/*
 * Paints a car body from a palette index. Start reads the stored index and applies it, SetColor
 * shows another entry without changing actualColorIndex, and CancelCarColor paints
 * actualColorIndex again. These calls all go through apply, which checks the index and picks the
 * material properties to write. While a car is enabled as Instance, it also supplies the default
 * for the stored index.
 */
#include "vehicle/car_color.h"

#include "platform/content/reflect.h"
#include "platform/services/log.h"
#include "state/static_variables.h"

namespace {
// The stored colour choice falls back to the current car paint's default colour.
int currentDefaultColor() {
  return CarColor::Instance ? CarColor::Instance->defaultColorIndex : 0;
}
}  // namespace

void CarColor::OnEnable() {
  Instance = this;
  Static_Variables::colorIndexDefault = &currentDefaultColor;
}

void CarColor::OnDisable() {
  // Another car may have become Instance since this one was enabled; clearing it regardless would
  // drop that car.
  if (Instance.get() == this) Instance.reset();
}

void CarColor::Start() {
  actualColorIndex = Static_Variables::ColorIndex.get();
  SetColor(actualColorIndex);
}

void CarColor::SetColor(int index) {
  tempColorIndex = index;
  apply(index);
}

void CarColor::CancelCarColor() {
  apply(actualColorIndex);
}

void CarColor::apply(int index) {
  // With a palette of 3 entries, anything but 0 to 2 is logged and the old paint stays.
  if (index < 0 || index >= static_cast<int>(ColorPalet.size())) {
    engine::Log::warning("CarColor on " + gameObject()->path() + ": no palette entry " +
                         std::to_string(index));
    return;
  }
  if (!carBody) return;
  engine::Color c = ColorPalet[static_cast<size_t>(index)];
  if (!isMetallicColor) {
    carBody->setColor(c);
    return;
  }
  carBody->SetColor("_Color", c);
  // The candy palette may be shorter than the main one; past its end the candy colour is left as
  // it was.
  if (index < static_cast<int>(candyColorPalet.size()))
    carBody->SetColor("_CandyColor", candyColorPalet[static_cast<size_t>(index)]);
}

BARRICADE_COMPONENT(CarColor) {
  t.field("isMetallicColor", &CarColor::isMetallicColor);
  t.field("defaultColorIndex", &CarColor::defaultColorIndex);
  t.field("actualColorIndex", &CarColor::actualColorIndex);
  t.field("tempColorIndex", &CarColor::tempColorIndex);
  t.field("carBody", &CarColor::carBody);
  t.field("ColorPalet", &CarColor::ColorPalet);
  t.field("candyColorPalet", &CarColor::candyColorPalet);
  t.field("colorPrice", &CarColor::colorPrice);
  t.method("SetColor", &CarColor::SetColor);
  t.method("CancelCarColor", &CarColor::CancelCarColor);
}
