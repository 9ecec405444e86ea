#include "menus/scroll_controller.h"

#include "menus/main_menu.h"
#include "platform/content/reflect.h"

void ScrollController::Awake() {}
void ScrollController::OnEnable() {}
void ScrollController::OnDisable() {}
void ScrollController::Update() {}
void ScrollController::OnPointerDown(engine::PointerEventData&) {}
void ScrollController::OnPointerUp(engine::PointerEventData&) {}
void ScrollController::OnPointerClick(engine::PointerEventData&) {}
void ScrollController::OnDrag(engine::PointerEventData&) {}
void ScrollController::refreshScroll() {}
void ScrollController::setScroll(int) {}
void ScrollController::init() {}
engine::RectTransform* ScrollController::content() {
  return content_.get();
}

void ButtonIndexManager::setIndex(int, int) {}
int ButtonIndexManager::getButtonCount() const {
  return static_cast<int>(_buttons.size());
}

void ButtonManager::setButton(int, int) {}
void ButtonManager::startGame() {}

void LevelUnlocked::Start() {}

BARRICADE_COMPONENT(ScrollController) {
  t.field("_totalStep", &ScrollController::_totalStep);
  t.field("_isReverse", &ScrollController::_isReverse);
  t.field("_isSpring", &ScrollController::_isSpring);
  t.field("_springValue", &ScrollController::_springValue);
  t.field("_extraArea", &ScrollController::_extraArea);
  t.field("_viewPort", &ScrollController::_viewPort);
  t.field("_deltaValue", &ScrollController::_deltaValue);
  t.field("_isDrag", &ScrollController::_isDrag);
  t.field("_width", &ScrollController::_width);
  t.field("_index", &ScrollController::_index);
  t.field("_applyIndex", &ScrollController::_applyIndex);
  t.field("_maxIndex", &ScrollController::_maxIndex);
  t.field("_maxStage", &ScrollController::_maxStage);
  t.field("_isSpringBackZero", &ScrollController::_isSpringBackZero);
  t.field("_isSpringBackMax", &ScrollController::_isSpringBackMax);
  t.field("_indexManager", &ScrollController::_indexManager);
  t.method("refreshScroll", &ScrollController::refreshScroll);
}

BARRICADE_COMPONENT(ButtonIndexManager) {
  t.field("_index", &ButtonIndexManager::_index);
  t.field("_isRequireReverse", &ButtonIndexManager::_isRequireReverse);
  t.field("_buttons", &ButtonIndexManager::_buttons);
  t.field("_buttonPositions", &ButtonIndexManager::_buttonPositions);
}

BARRICADE_COMPONENT(ButtonManager) {
  t.field("_mainMenu", &ButtonManager::_mainMenu);
  t.field("_buttonImage", &ButtonManager::_buttonImage);
  t.field("_stageNumber", &ButtonManager::_stageNumber);
  t.field("_spriteLock", &ButtonManager::_spriteLock);
  t.field("_spriteUnLock", &ButtonManager::_spriteUnLock);
  t.field("_number", &ButtonManager::_number);
  t.method("startGame", &ButtonManager::startGame);
}

BARRICADE_COMPONENT(LevelUnlocked) {
  t.field("LevelNumber", &LevelUnlocked::LevelNumber);
  t.field("Play", &LevelUnlocked::Play);
  t.field("Lock", &LevelUnlocked::Lock);
}
