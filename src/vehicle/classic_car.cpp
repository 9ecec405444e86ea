/*
 * Runs a car through a level in three strands that meet in shared flags. The physics step reads
 * the input hub and sends torque, brake and steering to the wheel group, unless the static hold or
 * a win stops it. The contact handlers decide the outcome: they set the hold and the outcome
 * flags, show the text and schedule the end panel a second later. The frame update picks up what
 * others leave in flags, namely an explosion, a barrier blink to begin and a revive. Both endings
 * finish in the level object, which shows what comes next.
 */
#include "vehicle/classic_car.h"

#include <algorithm>

#include "ads/ad_manager.h"
#include "controls/hold_buttons.h"
#include "controls/input_ctr.h"
#include "level/game_design.h"
#include "level/lifting_process.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/animation.h"
#include "platform/render/render_components.h"
#include "state/extension_methods.h"
#include "state/static_variables.h"

using engine::GameObject;
using engine::Ref;

namespace {

constexpr float kEngineVolume = 0.3f;
constexpr float kEndDelay = 1.0f;    // "LEVEL FAILED" or "LEVEL COMPLETED" stays this long before the panel
constexpr float kBlinkHalf = 0.25f;  // each half of the hit barrier's blink
constexpr float kResetAfter = 3.0f;  // seconds tipped over before the car is righted
constexpr float kResetLift = 3.0f;   // metres the righted car is lifted
constexpr float kResetSpeed = 5.0f;  // only a car slower than this is righted

// Shows or hides a light object, touching it only when its state differs.
void show(const Ref<GameObject>& object, bool visible) {
  if (GameObject* g = object.get(); g && g->activeSelf() != visible) g->SetActive(visible);
}

// Null when there is no hub. The callers check for that and then read no brake, no pedal, no
// steering wheel and no reverse.
Input_CTR* hub() {
  return Input_CTR::Instance.get();
}

// A missing object or one without a mesh renderer is passed over, so the blink and the revive can
// call this without checking what was hit.
void setMaterial(GameObject* object, const engine::MaterialRef& material) {
  if (!object) return;
  if (auto* r = object->GetComponent<engine::MeshRenderer>()) r->setSharedMaterial(material);
}

}  // namespace

void Classic_Car::Start() {
  // The hold is static and outlives the scene, so a new car has to release what the end of the
  // previous level left set.
  autoBrake = false;
  // Scenes 0 and 1 put the car in garage mode; from 2 on it drives. The sound and the body are
  // fetched before the two calls below, which return early without them.
  if (engine::SceneManager::GetActiveScene().buildIndex > 1) {
    engineSound = GetComponent<engine::AudioSource>();
    carBody = GetComponent<engine::Rigidbody>();
    CenterOfMass();
    SoundCheck();
  } else {
    garageMode = true;
  }
}

void Classic_Car::CenterOfMass() {
  if (!carBody || !COM) return;
  // The product is taken per axis: a marker at height -0.5 on a car scaled by 2 puts the centre at
  // -1.
  carBody->SetCenterOfMass(
      engine::Vector3::Scale(COM->transform().localPosition(), transform()->localScale()));
}

void Classic_Car::SoundCheck() {
  engine::AudioSource* sound = engineSound.get();
  if (!sound) return;
  // Any stored value other than 1 counts as off.
  if (Static_Variables::soundValue == 1)
    sound->Play();
  else
    sound->Stop();
  sound->setVolume(kEngineVolume);
}

// ---------------------------------------------------------------- driving

void Classic_Car::FixedUpdate() {
  if (garageMode) return;
  const float dt = engine::Time::fixedDeltaTime();
  speed = carBody ? carBody->velocity().magnitude() : 0.0f;
  Wheel_Group* wheels = WG.get();

  // Returning here skips steering and both pedals, so the wheels keep their last steer angle, and
  // the reverse lights their last state, for as long as the hold lasts.
  if (autoBrake) {
    if (wheels) wheels->_SetBrake(brakeTorque);
    if (gameWin) show(Brake_Lights, true);
    return;
  }
  if (gameWin) {
    show(Brake_Lights, true);
    return;
  }
  if (BrakeForce()) {
    // The eased value stays in brakeTorque, the same field the hold above applies, so a hold
    // brakes with whatever strength was reached last.
    brakeTorque = engine::Mathf::SmoothDamp(brakeTorque, maxBrake, velocity, smoothBrake, dt);
    if (wheels) wheels->_SetBrake(brakeTorque);
    show(Brake_Lights, true);
  } else if (speed < speedLimit) {
    // The torque builds toward its maximum even with the pedal released; the pedal only scales it.
    // With 1000 reached, drive sends 1000, reverse -1000 and a released pedal 0.
    motorTorque = engine::Mathf::SmoothDamp(motorTorque, maxTorque, velocity, smoothTime, dt);
    if (wheels) wheels->_SetTourqe(ForwardAndReverse() * motorTorque);
    show(Brake_Lights, false);
  } else if (ForwardAndReverse() == 0) {
    // A released pedal takes the drive off at any speed, so a car over its limit coasts.
    if (wheels) wheels->_SetTourqe(0);
    show(Brake_Lights, false);
  }
  // At or above the speed limit with the pedal held no new command: the wheels keep what they were last given.
  Input_CTR* input = hub();
  show(Reverse_Lights, input && input->isReverse);
  if (wheels) wheels->_SteerAngle(SteerInput());
}

float Classic_Car::SteerInput() const {
  switch (Static_Variables::iControlType.get()) {
    case static_cast<int>(Input_CTR::ControlType::Steering): {
      Input_CTR* input = hub();
      return input ? maxSteeringAngle * input->Steerinput : 0.0f;
    }
    case static_cast<int>(Input_CTR::ControlType::Button):
      // Right is tested first, so it wins when both buttons are held. Left is negated, because
      // negative angles steer left.
      if (RB_UIController::ispress) return maxSteeringAngle * RB_UIController::input;
      if (LB_UIController::ispress) return maxSteeringAngle * -LB_UIController::input;
      return 0.0f;
    // With the default factor of 60, a tilt reading of 0.25 steers 15 degrees.
    case static_cast<int>(Input_CTR::ControlType::Accel):
      // Not clamped to maxSteeringAngle: a hard tilt steers further than the wheel can.
      return accelInput * engine::Input::acceleration().x;
    // An unknown stored control type steers straight ahead.
    default:
      return 0.0f;
  }
}

bool Classic_Car::BrakeForce() const {
  Input_CTR* input = hub();
  return input && input->isbarke;
}

float Classic_Car::ForwardAndReverse() const {
  Input_CTR* input = hub();
  return input ? input->ForwardInput : 0.0f;
}

// ---------------------------------------------------------------- every frame

void Classic_Car::Update() {
  if (garageMode) return;

  // The failed flag lets one blast through per failure. Without a blast prefab the whole branch is
  // skipped and the explosion flag stays set.
  if (Static_Variables::isexplode && Blast && !Static_Variables::isFailed) {
    // The effect has to hang under the car, on its first child or the car itself, because
    // AnimationStop below spares only what is parented there.
    engine::Transform* holder = transform()->childCount() > 0 ? transform()->GetChild(0) : transform();
    if (GameObject* blast = engine::Instantiate(Blast, holder))
      blast->transform().setLocalPosition({0, 2, 0});
    if (Game_Design* level = Game_Design::Instance()) {
      level->ExplosionSound();
      level->ShowGameOverText("LEVEL FAILED");
    }
    ExtensionMethods::WaitMethods(
        this, [this] { LoadLevelFailedMenu(); }, kEndDelay, false, "");
    AnimationStop();
    Static_Variables::isFailed = true;
    autoBrake = true;
    Static_Variables::failedReason = "bomb_blast";
    Static_Variables::isexplode = false;
  }

  // The collision handler only raises this flag; the blink itself starts here, ahead of the revive
  // check, so a revive in the same frame still cancels it.
  if (startBlinking) {
    BlinkingON();
    startBlinking = false;
  }

  if (engine::AudioSource* sound = engineSound.get()) {
    sound->volume = Static_Variables::disableEnginedSound ? 0.0f : kEngineVolume;
    // The pitch rises by 0.2 per unit of speed and tops out at 5: speed 2.5 gives 1.5, speed 5 or
    // more gives 2.
    sound->pitch = std::clamp(1.0f + 0.2f * speed, 1.0f, 2.0f);
  }

  ResetCar();

  if (Game_Design::isRevived) {
    // Drops the pending failed panel and the barrier blink.
    StopAllCoroutines();
    AnimationStart();
    // The revive may land in the half of the blink that shows the blink material. This must follow
    // the stop above, or a pending BlinkingON could cover the original again.
    setMaterial(blinkObject.get(), originalMaterial);
    autoBrake = false;
    Game_Design::isRevived = false;
  }
}

void Classic_Car::ResetCar() {
  // The speed is the one measured in the last physics step. A kinematic body is left alone, since
  // something other than physics is moving it.
  if (!carBody || carBody->isKinematic || !(speed < kResetSpeed)) return;
  const float roll = transform()->eulerAngles().z;
  // Angles run from 0 to 360, so this range means a lean of more than 60 degrees to either side:
  // 90 is on its side and 180 on its roof, while 350 is only a 10 degree lean.
  if (!(roll > 60.0f && roll < 300.0f)) return;
  resetTime += engine::Time::deltaTime();
  if (resetTime > kResetAfter) {
    // The identity rotation clears the heading along with the roll, so the car comes down facing
    // along the world axes. The lift gives it room to turn over above the ground.
    transform()->SetPositionAndRotation(transform()->position() + engine::Vector3{0, kResetLift, 0},
                                        engine::Quaternion::identity());
    resetTime = 0;
  }
}

// ---------------------------------------------------------------- contacts

void Classic_Car::OnCollisionEnter(const engine::Collision& collision) {
  if (garageMode) return;
  GameObject* barrier = collision.gameObject.get();
  // A won level can't be lost to a later bump. The failed check also keeps a second hit from
  // saving the blink material as the original one.
  if (Static_Variables::gameWin || !barrier || !barrier->CompareTag("Barrier") || Static_Variables::isFailed)
    return;
  if (auto* animation = barrier->GetComponent<engine::Animation>()) animation->setEnabled(false);
  blinkObject = barrier;
  auto* renderer = barrier->GetComponent<engine::MeshRenderer>();
  originalMaterial = renderer ? renderer->sharedMaterial() : nullptr;
  startBlinking = true;
  if (Game_Design* level = Game_Design::Instance()) level->ShowGameOverText("LEVEL FAILED");
  // The blink swaps every 0.25 seconds, so the barrier flashes about twice before the panel
  // arrives.
  ExtensionMethods::WaitMethods(
      this, [this] { LoadLevelFailedMenu(); }, kEndDelay, false, "");
  AnimationStop();
  if (Static_Variables::iVibration == 1) engine::Handheld::Vibrate();
  autoBrake = true;
  Static_Variables::failedReason = "obstacle_hit";
  Static_Variables::isFailed = true;
}

void Classic_Car::OnTriggerEnter(engine::Collider& other) {
  if (garageMode || Static_Variables::isFailed) return;
  GameObject* entered = other.gameObject();
  if (entered->CompareTag("Lifting")) {
    // Nothing in this handler releases the hold again; the car stands braked while the lifting
    // component, switched on here, does its work.
    autoBrake = true;
    if (auto* lift = entered->GetComponent<Lifting_Process>()) lift->setEnabled(true);
  } else if (entered->CompareTag("Finish_Point") && !Static_Variables::gameWin) {
    autoBrake = true;
    // The two win flags serve different ends: the car's own lights the brake lights in the physics
    // step, the shared one set below makes barrier hits and a second finish contact count for
    // nothing.
    gameWin = true;
    if (Game_Design* level = Game_Design::Instance()) level->ShowGameOverText("LEVEL COMPLETED");
    ExtensionMethods::WaitMethods(
        this, [this] { LoadLevelWonMenu(); }, kEndDelay, false, "");
    AnimationStop();
    Static_Variables::gameWin = true;
  }
}

// ---------------------------------------------------------------- barrier blink

void Classic_Car::BlinkingON() {
  GameObject* barrier = blinkObject.get();
  if (!barrier) return;  // the barrier is gone: nothing left to blink
  setMaterial(barrier, blinkMat);
  ExtensionMethods::WaitMethods(
      this, [this] { BlinkingOFF(); }, kBlinkHalf, false, "");
}

void Classic_Car::BlinkingOFF() {
  GameObject* barrier = blinkObject.get();
  if (!barrier) return;
  setMaterial(barrier, originalMaterial);
  ExtensionMethods::WaitMethods(
      this, [this] { BlinkingON(); }, kBlinkHalf, false, "");
}

// ---------------------------------------------------------------- animations

void Classic_Car::AnimationStop() {
  setSceneAnimations(false);
}

// Nothing remembers which animations were running, so this also enables ones that were already off
// before the stop.
void Classic_Car::AnimationStart() {
  setSceneAnimations(true);
}

void Classic_Car::setSceneAnimations(bool enabled) {
  engine::Engine* world = gameObject()->engine();
  if (!world) return;
  // The components are collected first and switched afterwards, so switching one can't disturb the
  // walk over the scene's objects.
  std::vector<engine::Animation*> found;
  world->forEachObject([&](GameObject* g) {
    if (g->destroyPending() || !g->activeInHierarchy()) return;
    if (g->transform().IsChildOf(transform())) return;
    for (engine::Animation* a : g->GetComponents<engine::Animation>()) found.push_back(a);
  });
  for (engine::Animation* a : found) a->setEnabled(enabled);
}

// ---------------------------------------------------------------- level ends

void Classic_Car::LoadLevelFailedMenu() {
  GameFailed();
}

void Classic_Car::GameFailed() {
  // The banner goes before the level puts up its failed panel.
  if (AdManager* ads = AdManager::Instance()) ads->HideBanner();
  if (Game_Design* level = Game_Design::Instance()) {
    level->HideGameOverText("");
    level->GameFailedLogic();
  }
}

void Classic_Car::LoadLevelWonMenu() {
  if (AdManager* ads = AdManager::Instance()) ads->HideBanner();
  GameWon();
}

// Unlike GameFailed, this leaves the banner to its caller, LoadLevelWonMenu.
void Classic_Car::GameWon() {
  if (Game_Design* level = Game_Design::Instance()) {
    level->HideGameOverText("");
    level->WinConditionWait();
  }
}

// The quoted names are strings of their own, so renaming a member leaves them as they are, and
// changing one cuts off whatever looks it up. The hold is not listed: it is static and belongs to
// no single car.
BARRICADE_COMPONENT(Classic_Car) {
  t.field("CarPrice", &Classic_Car::CarPrice);
  t.field("CarRewardedPrice", &Classic_Car::CarRewardedPrice);
  t.field("garageMode", &Classic_Car::garageMode);
  t.field("WG", &Classic_Car::WG);
  t.field("motorTorque", &Classic_Car::motorTorque);
  t.field("brakeTorque", &Classic_Car::brakeTorque);
  t.field("maxSteeringAngle", &Classic_Car::maxSteeringAngle);
  t.field("COM", &Classic_Car::COM);
  t.field("carBody", &Classic_Car::carBody);
  t.field("speedLimit", &Classic_Car::speedLimit);
  t.field("Brake_Lights", &Classic_Car::Brake_Lights);
  t.field("Reverse_Lights", &Classic_Car::Reverse_Lights);
  t.field("maxTorque", &Classic_Car::maxTorque);
  t.field("smoothTime", &Classic_Car::smoothTime);
  t.field("velocity", &Classic_Car::velocity);
  t.field("maxBrake", &Classic_Car::maxBrake);
  t.field("smoothBrake", &Classic_Car::smoothBrake);
  t.field("speed", &Classic_Car::speed);
  t.field("gameWin", &Classic_Car::gameWin);
  t.field("blinkObject", &Classic_Car::blinkObject);
  t.field("blinkMat", &Classic_Car::blinkMat);
  t.field("originalMaterial", &Classic_Car::originalMaterial);
  t.field("startBlinking", &Classic_Car::startBlinking);
  t.field("Blast", &Classic_Car::Blast);
  t.field("engineSound", &Classic_Car::engineSound);
  t.field("accelInput", &Classic_Car::accelInput);
  t.field("resetTime", &Classic_Car::resetTime);
  t.method("CenterOfMass", &Classic_Car::CenterOfMass);
  t.method("SoundCheck", &Classic_Car::SoundCheck);
  t.method("ResetCar", &Classic_Car::ResetCar);
  t.method("BlinkingON", &Classic_Car::BlinkingON);
  t.method("BlinkingOFF", &Classic_Car::BlinkingOFF);
  t.method("AnimationStop", &Classic_Car::AnimationStop);
  t.method("AnimationStart", &Classic_Car::AnimationStart);
  t.method("LoadLevelFailedMenu", &Classic_Car::LoadLevelFailedMenu);
  t.method("GameFailed", &Classic_Car::GameFailed);
  t.method("LoadLevelWonMenu", &Classic_Car::LoadLevelWonMenu);
  t.method("GameWon", &Classic_Car::GameWon);
}
