#pragma once
// The level selection's strip of pages: drag, inertia and a spring past either end. Only a handful of page
// objects exist; a page that leaves one side is relabelled with the next page's levels, so the strip covers
// every level with a few objects.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

class ButtonIndexManager;

class ScrollController : public engine::Component,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IPointerClickHandler,
                         public engine::IDragHandler {
 public:
  int _totalStep = 560;
  bool _isReverse = false;
  bool _isSpring = true;
  float _springValue = 50;
  float _extraArea = 0;
  engine::Ref<engine::RectTransform> _viewPort;
  float _deltaValue = 0;
  bool _isDrag = false;
  float _width = 0;
  int _index = 0;
  int _applyIndex = 0;
  int _maxIndex = 0;
  int _maxStage = 0;
  bool _isSpringBackZero = false;
  bool _isSpringBackMax = false;
  std::vector<engine::Ref<ButtonIndexManager>> _indexManager;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;

  void refreshScroll();
  void setScroll(int maxStage);
  void init();

  // Whether the strip can still move on to later levels (the last ones are not yet in the window), and back
  // to earlier ones. Neither while the window is as wide as the content.
  bool hasLevelsAhead();
  bool hasLevelsBehind();

  // With this many levels or fewer still locked, the opening view is nudged by the offset.
  static constexpr int kNearEndLevels = 28;
  static constexpr float kNearEndOffset = -242.5f;
  static constexpr float kInertiaDecay = 0.98f;
  // How near an end the strip counts as resting there.
  static constexpr float kRestSlack = 1.0f;

 private:
  engine::RectTransform* content();
  // Buttons on the first page object; 0 when the strip has no usable page objects.
  int buttonsPerPage();
  float contentWidth();
  float viewportWidth();
  float readX();
  void writeX(float x);
  // Distance along the strip from its start, across page relabels, and the largest one it rests at.
  float travel();
  float farTravel();
  // Moves the strip by its inertia speed, which then decays.
  void inertiaStep(float& x);
  // A drag's screen movement in the units of the content's anchored position.
  float dragDelta(const engine::PointerEventData& eventData);

  engine::Ref<engine::RectTransform> content_;
  bool reportedNoPages_ = false;
  bool reportedNoViewport_ = false;
};

// One page of the strip: a fixed grid of level buttons.
class ButtonIndexManager : public engine::Component {
 public:
  int _index = 0;
  bool _isRequireReverse = false;
  std::vector<engine::Ref<class ButtonManager>> _buttons;
  std::vector<engine::Vector2> _buttonPositions;

  void setIndex(int index, int maxStage);
  int getButtonCount() const;
};

// One numbered level button; its object is named level<N> after the level it starts. It sits on the
// button's own object and takes the pointer press there, so a tap on it is a click on the button while a
// drag that starts on it still moves the strip. `_lockMark` shows on a locked level, `_nextMark` on the next
// level to play (the highest unlocked one).
class ButtonManager : public engine::Component, public engine::IPointerDownHandler {
 public:
  engine::Ref<class Main_Menu> _mainMenu;
  engine::Ref<engine::Image> _buttonImage;
  engine::Ref<engine::Text> _stageNumber;
  engine::SpriteRef _spriteLock;
  engine::SpriteRef _spriteUnLock;
  int _number = 0;
  engine::Ref<engine::GameObject> _lockMark;
  engine::Ref<engine::GameObject> _nextMark;

  void setButton(int number, int maxStage);
  void startGame();

  void OnPointerDown(engine::PointerEventData& eventData) override;

 private:
  engine::Button* button() const;
};

// The swipe hint over the strip: `_aheadText` at the start, `_bothText` between the ends, and hidden at the
// far end, where no later level is left to swipe to.
class PagerHint : public engine::Component {
 public:
  engine::Ref<ScrollController> _scroll;
  engine::Ref<engine::GameObject> _hint;
  engine::Ref<engine::Text> _hintText;
  std::string _aheadText = "SWIPE LEFT FOR MORE LEVELS";
  std::string _bothText = "SWIPE FOR MORE LEVELS";

  void LateUpdate() override;
};

// A fixed level button's lock display: its object's name is the level number.
class LevelUnlocked : public engine::Component {
 public:
  int LevelNumber = 0;
  engine::Ref<engine::GameObject> Play;
  engine::Ref<engine::GameObject> Lock;

  void Start() override;
};
