/*
 * Scrolls a long run of level buttons using a few page objects. When the strip has moved more than
 * a page width, its position jumps back by that width and _index goes up by one, after which init
 * renumbers the pages so the picture appears to continue. Awake has to measure the page width
 * before setScroll or Update can place anything. Numbers flow from the strip to each
 * ButtonIndexManager and on to its ButtonManagers, which compare them with SV::level and start a
 * level through Main_Menu. PagerHint only queries the strip, and LevelUnlocked works alone, taking
 * its number from its object name.
 */
#include "menus/scroll_controller.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "menus/main_menu.h"
#include "platform/content/reflect.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "state/static_variables.h"

using engine::Input;
using engine::RectTransform;
using SV = Static_Variables;

namespace {

RectTransform* rectOf(const engine::Component* c) {
  return c ? c->GetComponent<RectTransform>() : nullptr;
}

// The primary pointer: mouse button 0, which follows finger 0 on a phone and in the window, or finger 0
// itself where no mouse follows it (a headless run on the desktop platform).
bool primaryPointerWentDown() {
  if (Input::GetMouseButtonDown(0)) return true;
  for (const engine::Touch& t : Input::touches())
    if (t.fingerId == 0 && t.phase == engine::TouchPhase::Began) return true;
  return false;
}

// A cancelled touch counts as a release; otherwise a touch the system takes over would leave the
// strip held.
bool primaryPointerWentUp() {
  if (Input::GetMouseButtonUp(0)) return true;
  for (const engine::Touch& t : Input::touches())
    if (t.fingerId == 0 && (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled))
      return true;
  return false;
}

}  // namespace

// ---- the strip ----

void ScrollController::Awake() {
  if (_indexManager.empty() || !_indexManager.front()) {
    engine::Log::error("ScrollController: '" + name() + "' has no page objects; the strip stays still");
    // buttonsPerPage would report the same fault again on the next call, so it is marked as
    // reported here.
    reportedNoPages_ = true;
    return;
  }
  // The first page's width stands for all of them, so pages are expected to be equally wide.
  RectTransform* firstPage = rectOf(_indexManager.front().get());
  _width = firstPage ? firstPage->rect().width : 0;
  if (_width <= 0)
    engine::Log::error("ScrollController: '" + name() +
                       "' has a first page object with no width; pages overlap");
  const float pages = static_cast<float>(_indexManager.size());
  if (RectTransform* c = content()) {
    // The size delta adds to the anchors' span; set it so the rectangle itself is this wide.
    const float span = c->rect().width - c->sizeDelta.x;
    // The strip ends half a page short of its pages. Three pages of width 1000 make it 2500 wide,
    // and with an anchor span of 800 the size delta becomes 1700.
    c->sizeDelta.x = _width * pages - 0.5f * _width - span;
  }
  // Pages get fixed places side by side. Scrolling moves the strip and renumbers the pages, but
  // does not reorder them.
  for (size_t i = 0; i < _indexManager.size(); ++i)
    if (RectTransform* page = rectOf(_indexManager[i].get()))
      page->anchoredPosition = {_width * static_cast<float>(i), 0};
}

// Runs each time the strip is shown, so progress made since then appears in the locks and in the
// starting page.
void ScrollController::OnEnable() {
  if (buttonsPerPage() == 0) return;
  setScroll(_totalStep);
  // Near the last levels this replaces the offset that setScroll has just written; the page it
  // chose stays.
  if (_totalStep - SV::level.get() <= kNearEndLevels) writeX(kNearEndOffset);
}

void ScrollController::OnDisable() {
  // Drops the remaining speed, so the strip does not glide on when it is shown again.
  _deltaValue = 0;
}

// Per frame, in the strip's own direction (u = x, or -x for a reversed strip):
//   pointer   down this frame: held, speed 0; up this frame: released and one inertia step; released: one
//             inertia step (move by the speed, speed x 0.98).
//   springs   a spring back that has reached its edge stops there exactly.
//   recycle   u < 0 pulls pages back while there are earlier ones; u > W moves on up to the last page.
//   edges     past the start (u < 0) or the far end (u > E + Cw - Vw) the spring pulls back at its speed, or
//             without a spring the strip stops at the edge; a strip no wider than its window stays at 0.
//   relabel   only when the first page's number changed.
void ScrollController::Update() {
  const int perPage = buttonsPerPage();
  RectTransform* c = content();
  if (perPage == 0 || !c) return;

  float x = readX();
  // These tests read the pointer wherever it is on the screen, so a press outside the strip stops
  // its glide too.
  if (primaryPointerWentDown()) {
    _isDrag = true;
    _deltaValue = 0;
  } else if (primaryPointerWentUp()) {
    _isDrag = false;
    inertiaStep(x);
  } else if (!_isDrag) {
    inertiaStep(x);
  }

  const float dir = _isReverse ? -1.0f : 1.0f;
  float u = dir * x;
  const float W = _width;
  // How far the strip can move within one set of pages: 2500 wide in a window of 1000, with no
  // extra area, gives 1500.
  const float farEdge = _extraArea + (contentWidth() - viewportWidth());

  if (_isSpringBackZero && u >= 0) {
    _isSpringBackZero = false;
    _deltaValue = 0;
    u = 0;
  }
  if (_isSpringBackMax && u <= farEdge) {
    _isSpringBackMax = false;
    _deltaValue = 0;
    u = farEdge;
  }

  // Moving by whole pages keeps the picture unchanged: at page 3 with u = -100 and W = 1000, the
  // result is page 2 with u = 900. The loop covers a swipe of several pages in one frame, and the
  // index bound ends it even when W is 0.
  while (u < 0 && _index > 0) {
    u += W;
    --_index;
  }
  if (_index < _maxIndex) {
    while (u > W && _index < _maxIndex) {
      ++_index;
      u -= W;
    }
  }
  // _maxIndex is negative when there are more page objects than pages of levels, and std::clamp
  // requires its upper bound not to be below the lower one.
  _index = std::clamp(_index, 0, std::max(_maxIndex, 0));

  if (u < 0) {
    if (_isSpring) {
      // Set again on each frame past the edge, so decay does not slow the return. With a spring of
      // 20, a released strip at -50 goes to -30, then -10, then reaches 10 and is set to 0 by the
      // check above.
      _isSpringBackZero = true;
      _deltaValue = dir * _springValue;
    } else {
      u = 0;
    }
  }
  if (viewportWidth() < contentWidth()) {
    if (u > farEdge) {
      if (_isSpring) {
        _isSpringBackMax = true;
        _deltaValue = -dir * _springValue;
      } else {
        u = farEdge;
      }
    }
  } else if (u > 0) {
    u = 0;
  }

  writeX(dir * u);
  if (_index != _applyIndex) init();
}

void ScrollController::OnPointerDown(engine::PointerEventData&) {
  _isDrag = true;
  _deltaValue = 0;
}

void ScrollController::OnPointerUp(engine::PointerEventData&) {
  _isDrag = false;
}

void ScrollController::OnPointerClick(engine::PointerEventData&) {}

// Moves the strip directly and keeps the last movement as the speed for the glide after release.
// Edges and page changes are left to Update.
void ScrollController::OnDrag(engine::PointerEventData& eventData) {
  const float d = dragDelta(eventData);
  writeX(readX() + d);
  _deltaValue = d;
}

void ScrollController::refreshScroll() {
  setScroll(_totalStep);
}

void ScrollController::setScroll(int maxStage) {
  const int perPage = buttonsPerPage();
  if (perPage == 0) return;
  const int pages = static_cast<int>(_indexManager.size());
  // The highest number the first page object may take. For 95 levels, ten per page and three page
  // objects, it is int(9.5 + 1) - 3 = 7, so the last object shows page 9, levels 91 to 100, and
  // setButton hides 96 to 100.
  _maxIndex = static_cast<int>(static_cast<float>(maxStage) / static_cast<float>(perPage) + 1.0f) - pages;
  _maxStage = maxStage;
  // Starts one page early, to keep earlier levels in reach. At level 25 with ten per page the
  // index is 1: the first object shows 11 to 20 and the second 21 to 30.
  _index = std::max(SV::level.get() / perPage - 1, 0);
  // Pages that cannot be reached by numbering become an offset, limited to what the strip can
  // move. Two pages too far at width 1000 ask for 2000, but a slack of 1500 gives 1500, or -1500
  // when reversed.
  if (_index > _maxIndex) {
    float offset = _width * static_cast<float>(_index - _maxIndex);
    const float slack = contentWidth() - viewportWidth();
    if (!_isReverse) {
      offset = std::min(offset, slack);
    } else {
      offset = std::max(-offset, -slack);
    }
    writeX(offset);
    _index = _maxIndex;
  } else {
    writeX(0);
  }
  init();
}

bool ScrollController::hasLevelsAhead() {
  if (buttonsPerPage() == 0 || viewportWidth() >= contentWidth()) return false;
  // The slack keeps a strip resting within a small distance of its end from being reported as
  // having more to show.
  return travel() < farTravel() - kRestSlack;
}

bool ScrollController::hasLevelsBehind() {
  if (buttonsPerPage() == 0 || viewportWidth() >= contentWidth()) return false;
  return travel() > kRestSlack;
}

void ScrollController::init() {
  for (size_t i = 0; i < _indexManager.size(); ++i)
    if (ButtonIndexManager* page = _indexManager[i].get())
      page->setIndex(static_cast<int>(i) + _index, _maxStage);
  // Update compares this with _index to decide whether the pages need new numbers.
  _applyIndex = _index;
}

engine::RectTransform* ScrollController::content() {
  if (!content_) content_ = GetComponent<RectTransform>();
  return content_.get();
}

// The first page's count stands for all pages. Callers divide by it, so they treat 0 as a strip
// that cannot run and return early; the error is logged once.
int ScrollController::buttonsPerPage() {
  const ButtonIndexManager* first = _indexManager.empty() ? nullptr : _indexManager.front().get();
  const int n = first ? first->getButtonCount() : 0;
  if (n == 0 && !reportedNoPages_) {
    engine::Log::error("ScrollController: '" + name() + "' has no level buttons on its first page object");
    reportedNoPages_ = true;
  }
  return n;
}

float ScrollController::contentWidth() {
  RectTransform* c = content();
  return c ? c->rect().width : 0;
}

float ScrollController::viewportWidth() {
  if (RectTransform* v = _viewPort.get()) return v->rect().width;
  // A strip without its window set takes the rectangle it sits in as the window.
  if (!reportedNoViewport_) {
    engine::Log::warning("ScrollController: '" + name() + "' has no _viewPort; its parent rectangle is used");
    reportedNoViewport_ = true;
  }
  const engine::GameObject* parent = gameObject()->parent();
  return parent ? RectTransform::frameOf(parent).local.width : 0;
}

float ScrollController::readX() {
  RectTransform* c = content();
  return c ? c->anchoredPosition.x : 0;
}

void ScrollController::writeX(float x) {
  if (RectTransform* c = content()) c->anchoredPosition = {x, 0};
}

// Distance from the very first page, in the forward direction. A page change leaves it as it was,
// since 3 * 1000 - 100 equals 2 * 1000 + 900.
float ScrollController::travel() {
  return static_cast<float>(_index) * _width + (_isReverse ? -readX() : readX());
}

float ScrollController::farTravel() {
  return static_cast<float>(_maxIndex) * _width + _extraArea + (contentWidth() - viewportWidth());
}

// Moves first and slows afterwards, once per frame whatever the frame time: a speed of 10 moves
// 10, then 9.8, then 9.604.
void ScrollController::inertiaStep(float& x) {
  x += _deltaValue;
  _deltaValue *= kInertiaDecay;
}

float ScrollController::dragDelta(const engine::PointerEventData& eventData) {
  const engine::GameObject* parent = gameObject()->parent();
  if (!parent) return eventData.delta.x;
  const engine::RectFrame f = RectTransform::frameOf(parent);
  // Both ends of the movement are converted before subtracting, so the parent's scale applies and
  // its position cancels out. The result is in the units that anchoredPosition uses.
  return f.toLocal(eventData.position).x - f.toLocal(eventData.position - eventData.delta).x;
}

// ---- one page ----

void ButtonIndexManager::setIndex(int index, int maxStage) {
  _index = index;
  const int n = getButtonCount();
  // Odd pages are mirrored when the flag is set. Testing against 0 also covers negative odd
  // numbers, whose remainder is -1.
  const bool mirrored = _isRequireReverse && index % 2 != 0;
  for (int j = 0; j < n; ++j) {
    ButtonManager* b = _buttons[static_cast<size_t>(j)].get();
    // An empty slot still uses up its number, so the buttons after it keep theirs.
    if (!b) continue;
    // Pages count from 0 and levels from 1: slot 3 on page 2 with ten buttons is 3 + 20 + 1 =
    // level 24.
    b->setButton(j + n * index + 1, maxStage);
    // Buttons beyond the position list keep the place they have.
    if (static_cast<size_t>(j) >= _buttonPositions.size()) continue;
    engine::Vector2 at = _buttonPositions[static_cast<size_t>(j)];
    // Starts from the listed position, not the current one, so numbering a page twice does not
    // flip it back.
    if (mirrored) at.x = -at.x;
    if (RectTransform* rt = rectOf(b)) rt->anchoredPosition = at;
  }
}

int ButtonIndexManager::getButtonCount() const {
  return static_cast<int>(_buttons.size());
}

// ---- one level button ----

void ButtonManager::setButton(int number, int maxStage) {
  _number = number;
  gameObject()->setName("level" + std::to_string(number));
  if (engine::Text* label = _stageNumber.get()) {
    char digits[16];
    // Pads to two digits: 7 becomes "07", while 124 stays "124".
    std::snprintf(digits, sizeof digits, "%02d", number);
    label->text = digits;
    label->fontSize = 60;
  }
  // Hides the slots left over on a page that runs past the last level.
  gameObject()->SetActive(number > 0 && number <= maxStage);
  // SV::level is the highest level open to the player. At 5, buttons 1 to 5 can be pressed, 5
  // carries the next mark, and 6 is locked.
  const bool locked = SV::level.get() < number;
  if (engine::Button* b = button()) b->interactable = !locked;
  if (engine::Image* image = _buttonImage.get()) image->sprite = locked ? _spriteLock : _spriteUnLock;
  if (engine::GameObject* mark = _lockMark.get()) mark->SetActive(locked);
  if (engine::GameObject* mark = _nextMark.get()) mark->SetActive(number == SV::level.get());
}

void ButtonManager::startGame() {
  // Falls back to the scene's menu when none is linked. CurrentLevel checks the lock again, so a
  // call for a locked number does not start it.
  Main_Menu* menu = _mainMenu ? _mainMenu.get() : Main_Menu::Instance();
  if (!menu) {
    engine::Log::error("ButtonManager: no menu to start level " + std::to_string(_number) + " with");
    return;
  }
  menu->CurrentLevel(_number);
}

void ButtonManager::OnPointerDown(engine::PointerEventData&) {}

// The Button may sit on this object or on the one that carries the picture; this object is tried
// first.
engine::Button* ButtonManager::button() const {
  if (auto* b = GetComponent<engine::Button>()) return b;
  const engine::Image* image = _buttonImage.get();
  return image ? image->GetComponent<engine::Button>() : nullptr;
}

// ---- the swipe hint ----

void PagerHint::LateUpdate() {
  ScrollController* strip = _scroll.get();
  engine::GameObject* hint = _hint.get();
  if (!strip || !hint) return;
  const bool ahead = strip->hasLevelsAhead();
  // Switched only on a change, so a resting strip does not set the hint's state on every frame.
  if (hint->activeSelf() != ahead) hint->SetActive(ahead);
  engine::Text* t = _hintText.get();
  if (!t || !ahead) return;
  // Written only when it changes, so a resting strip leaves the label alone.
  const std::string& wanted = strip->hasLevelsBehind() ? _bothText : _aheadText;
  if (t->text != wanted) t->text = wanted;
}

// ---- a fixed level button ----

void LevelUnlocked::Start() {
  const std::string& n = name();
  int value = 0;
  size_t used = 0;
  try {
    value = std::stoi(n, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stoi accepts trailing text, so the whole name must have been used: "12a" yields 12 after
  // two of three characters and is refused. A name without a number, or with one too large, throws
  // and arrives here with used at 0.
  if (used == 0 || used != n.size()) {
    engine::Log::error("LevelUnlocked: object name '" + n + "' is not a level number; keeping level " +
                       std::to_string(LevelNumber));
  } else {
    LevelNumber = value;
  }
  // Read once at start, after the name has settled the number, so the comparison uses the final
  // LevelNumber.
  const bool locked = SV::level.get() < LevelNumber;
  if (engine::GameObject* play = Play.get()) play->SetActive(!locked);
  if (engine::GameObject* lock = Lock.get()) lock->SetActive(locked);
}

// Running state is registered beside the settings; setScroll recomputes _index, _maxIndex,
// _maxStage and _applyIndex when a usable strip is enabled.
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

// _number is overwritten whenever the page is numbered, so a value set in the scene lasts only
// until then.
BARRICADE_COMPONENT(ButtonManager) {
  t.field("_mainMenu", &ButtonManager::_mainMenu);
  t.field("_buttonImage", &ButtonManager::_buttonImage);
  t.field("_stageNumber", &ButtonManager::_stageNumber);
  t.field("_spriteLock", &ButtonManager::_spriteLock);
  t.field("_spriteUnLock", &ButtonManager::_spriteUnLock);
  t.field("_number", &ButtonManager::_number);
  t.field("_lockMark", &ButtonManager::_lockMark);
  t.field("_nextMark", &ButtonManager::_nextMark);
  t.method("startGame", &ButtonManager::startGame);
}

BARRICADE_COMPONENT(PagerHint) {
  t.field("_scroll", &PagerHint::_scroll);
  t.field("_hint", &PagerHint::_hint);
  t.field("_hintText", &PagerHint::_hintText);
  t.field("_aheadText", &PagerHint::_aheadText);
  t.field("_bothText", &PagerHint::_bothText);
}

BARRICADE_COMPONENT(LevelUnlocked) {
  t.field("LevelNumber", &LevelUnlocked::LevelNumber);
  t.field("Play", &LevelUnlocked::Play);
  t.field("Lock", &LevelUnlocked::Lock);
}
