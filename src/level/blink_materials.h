#pragma once
// The bomb: blinks between its own material and a lit one, and goes off when a wheel rolls onto it.
#include "platform/content/assets.h"
#include "platform/core/game_object.h"
#include "platform/render/render_components.h"

class Blink_Materials : public engine::Component {
 public:
  enum class Type { Blink = 0, Collide = 1 };

  Type myType = Type::Blink;
  float timer = 0;
  float WaitTime = 1;
  float ResetPoint = 0;
  engine::Ref<engine::MeshRenderer> meshrender;
  engine::MaterialRef currentmat;
  engine::MaterialRef changeablemat;
  bool ismatchanged = false;
  bool ischangeablemat = false;

  // Sets the bomb off: the first blast of a level counts, its parent object goes 0.1 s later.
  void Blast();

  void Start() override;
  void Update() override;
};
