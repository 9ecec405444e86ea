/*
 * Drives the engine through small in-memory scenes and prefabs and checks what the components
 * observed. Probe turns engine callbacks into strings in a shared log, Holder receives field
 * values and event calls from content, and Waiter counts how far its coroutines got. A typical
 * test builds a world, loads or creates objects, clears the log, advances frames of a chosen
 * length and compares the log or handles. The logs are globals, so they must be cleared before the
 * part being measured. Later tests cover material colours and which component types get per-frame
 * calls.
 */
#include <gtest/gtest.h>

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Shared by all Probes, so the order of entries shows how calls to different objects interleave.
// The fixture empties it before a test, and tests clear it again to leave setup calls out of a
// comparison.
std::vector<std::string> calls;

// Records every engine call it gets, prefixed with its label.
class Probe : public Component {
 public:
  // Empty until content or the test sets it. A Probe added from code therefore logs ".Awake",
  // while one loaded from a scene already has its label when Awake runs.
  std::string label;
  int updates = 0;
  void Awake() override { calls.push_back(label + ".Awake"); }
  void OnEnable() override { calls.push_back(label + ".OnEnable"); }
  void Start() override { calls.push_back(label + ".Start"); }
  void FixedUpdate() override { calls.push_back(label + ".FixedUpdate"); }
  void Update() override {
    ++updates;
    calls.push_back(label + ".Update");
  }
  void LateUpdate() override { calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
};

// Registration lets content create the type by the name "Probe" and fill in label. Without the
// field line, the scenes built by probeScene would fail to load on an unknown field.
BARRICADE_COMPONENT(Probe) {
  t.field("label", &Probe::label);
}

// Holds one of each field kind the loader understands.
class Holder : public Component {
 public:
  enum class Mode { Off, On };
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string text;
  Vector3 point;
  Color tint;
  Color32 paint;
  Mode mode = Mode::Off;
  // These handles are filled from ids or paths in content. A Ref to an object goes to that object,
  // and a Ref to a component type goes to the component of that type on the referenced object.
  Ref<GameObject> target;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> list;
  std::array<Ref<GameObject>, 2> pair;
  Event onClick;
  // Say, Pick and Press each leave a separate trace, so a single Invoke can show which bindings
  // ran and with which argument.
  std::string lastArg;
  GameObject* lastObject = nullptr;
  int pressed = 0;
  void Press() { ++pressed; }
  void Say(const std::string& s) { lastArg = s; }
  void Pick(GameObject* g) { lastObject = g; }
};

BARRICADE_COMPONENT(Holder) {
  t.field("flag", &Holder::flag);
  t.field("count", &Holder::count);
  t.field("speed", &Holder::speed);
  t.field("text", &Holder::text);
  t.field("point", &Holder::point);
  t.field("tint", &Holder::tint);
  t.field("paint", &Holder::paint);
  // The names stand in the order of the enumerators, so "On" in content becomes Mode::On. Keep
  // both lists in step when adding a mode.
  t.field("mode", &Holder::mode, {"Off", "On"});
  t.field("target", &Holder::target);
  t.field("probe", &Holder::probe);
  t.field("list", &Holder::list);
  t.field("pair", &Holder::pair);
  t.field("onClick", &Holder::onClick);
  // Only methods listed here can be bound by name from content. Binding any other name, such as
  // "Fly", makes the scene load fail.
  t.method("Press", &Holder::Press);
  t.method("Say", &Holder::Say);
  t.method("Pick", &Holder::Pick);
}

// Starts timed routines on request and counts what they did.
class Waiter : public Component {
 public:
  // Each counter belongs to one routine below, so a test can tell which of several routines on the
  // same component advanced.
  int gameTicks = 0, realTicks = 0, frameTicks = 0;
  // The count rises only after the wait is over, so zero means the routine is still waiting or was
  // stopped.
  Coroutine GameWait(float s) {
    co_await WaitForSeconds{s};
    ++gameTicks;
  }
  Coroutine RealWait(float s) {
    co_await WaitForSecondsRealtime{s};
    ++realTicks;
  }
  // Counts before its first suspension, so frameTicks is already 1 when StartCoroutine returns.
  // The loop has no exit, so the routine ends only when it is stopped from outside.
  Coroutine EveryFrame() {
    for (;;) {
      ++frameTicks;
      co_await NextFrame{};
    }
  }
};

// Builds a scene of two root objects, each with one Probe whose label equals the object's name.
// The names are pasted into the JSON unescaped, so pass plain text without quotes or backslashes.
std::string probeScene(const std::string& a, const std::string& b) {
  return R"([{"name": ")" + a + R"(", "components": [{"type": "Probe", "fields": {"label": ")" + a + R"("}}]},
             {"name": ")" +
         b + R"(", "components": [{"type": "Probe", "fields": {"label": ")" + b + R"("}}]}])";
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  TestWorld world;
};

TEST_F(EngineTest, LoadRunsEveryCreationHandlerBeforeAnyStartAndStartBeforeFirstTick) {
  world.addScene("One", probeScene("A", "B"));
  ASSERT_TRUE(world.engine.loadSceneNow("One"));
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
  calls.clear();
  // A frame of 0.02 s is long enough for exactly one fixed step, which is why each FixedUpdate
  // shows up once. Each phase finishes for both objects before the next phase begins.
  world.frames(1, 0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate",
                                             "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(EngineTest, InstantiatedDuringUpdateStartsOnTheNextFrameBeforeItsFirstTick) {
  world.addScene("One", "[]");
  world.engine.loadSceneNow("One");
  GameObject* g = world.engine.createObject("Late");
  auto* p = g->AddComponent<Probe>();
  p->label = "L";
  EXPECT_EQ(calls, (std::vector<std::string>{".Awake", ".OnEnable"}));  // at once, before the label was set
  calls.clear();
  world.frames(1, 0.001);  // no fixed step this frame
  EXPECT_EQ(calls, (std::vector<std::string>{"L.Start", "L.Update", "L.LateUpdate"}));
}

// The child is switched off only through its parent, so its own flag stays true while its state in
// the hierarchy becomes false.
TEST_F(EngineTest, DeactivationDisablesChildrenStopsRoutinesAndReactivationDoesNotStartAgain) {
  GameObject* parent = world.engine.createObject("Parent");
  GameObject* child = world.engine.createObject("Child");
  child->transform().SetParent(&parent->transform());
  auto* probe = child->AddComponent<Probe>();
  probe->label = "C";
  auto* waiter = child->AddComponent<Waiter>();
  // Uses up the child's Start call now, so a second Start after reactivation would stand out in
  // the later log.
  world.frames(1);
  waiter->StartCoroutine(waiter->EveryFrame());
  EXPECT_EQ(waiter->frameTicks, 1);
  calls.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(calls, std::vector<std::string>{"C.OnDisable"});
  world.frames(3);
  EXPECT_EQ(waiter->frameTicks, 1);
  EXPECT_EQ(world.engine.routineCount(), 0u);
  calls.clear();
  parent->SetActive(true);
  // Too short for a fixed step, so the log holds only OnEnable and the two per-frame calls, with
  // no Start.
  world.frames(1, 0.001);
  EXPECT_EQ(calls, (std::vector<std::string>{"C.OnEnable", "C.Update", "C.LateUpdate"}));
  EXPECT_EQ(waiter->frameTicks, 1);  // a stopped routine stays stopped
}

TEST_F(EngineTest, DestroyTakesEffectAtEndOfFrameAndHandlesReadEmpty) {
  GameObject* g = world.engine.createObject("Doomed");
  auto* p = g->AddComponent<Probe>();
  p->label = "D";
  // Ref handles notice the destruction, whereas the raw pointers g and p must not be used after
  // the frame that removes the object.
  Ref<GameObject> ref(g);
  Ref<Probe> pref(p);
  world.frames(1);
  calls.clear();
  Destroy(g);
  EXPECT_TRUE(ref);  // still there until the frame ends
  world.frames(1, 0.001);
  // There is no D.Update or D.LateUpdate in the list: an object marked for destruction between
  // frames gets no more ticks before it is removed.
  EXPECT_EQ(calls, (std::vector<std::string>{"D.OnDisable", "D.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
}

TEST_F(EngineTest, DelayedDestroyCountsGameTime) {
  GameObject* g = world.engine.createObject("Bomb");
  Ref<GameObject> ref(g);
  // The delay runs on scaled time. Five frames of 1/60 s give 0.083 s, the 30 frames at scale 0
  // add nothing, and two more frames give about 0.117 s, which passes 0.1 s.
  Destroy(g, 0.1f);
  world.frames(5);  // 0.083 s
  EXPECT_TRUE(ref);
  world.engine.timeScale = 0;
  world.frames(30);
  EXPECT_TRUE(ref);
  world.engine.timeScale = 1;
  world.frames(2);
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, RealTimeWaitsRunAtTimeScaleZeroAndGameTimeWaitsDoNot) {
  auto* w = world.engine.createObject("W")->AddComponent<Waiter>();
  world.frames(1);
  world.engine.timeScale = 0;
  w->StartCoroutine(w->GameWait(1.0f));
  w->StartCoroutine(w->RealWait(1.0f));
  // Real time goes to 0.9 s and then 1.1 s, on either side of the one-second wait. The game clock
  // stands still meanwhile, so GameWait still has its full second to go.
  world.run(0.9);
  EXPECT_EQ(w->realTicks, 0);
  world.run(0.2);
  EXPECT_EQ(w->realTicks, 1);
  EXPECT_EQ(w->gameTicks, 0);
  world.engine.timeScale = 1;
  // With the scale back at 1, the game-time wait finally runs down: 1.1 s covers the whole second
  // that was left.
  world.run(1.1);
  EXPECT_EQ(w->gameTicks, 1);
}

TEST_F(EngineTest, StopAllCoroutinesAndDestroyingTheOwnerEndRoutines) {
  auto* w = world.engine.createObject("W")->AddComponent<Waiter>();
  world.frames(1);
  w->StartCoroutine(w->EveryFrame());
  w->StartCoroutine(w->GameWait(0.5f));
  w->StopAllCoroutines();
  // Runs well past the 0.5 s wait, so gameTicks would be 1 if the stopped routine were still
  // scheduled. The single frame tick comes from the part of EveryFrame that ran inside
  // StartCoroutine.
  world.run(1.0);
  EXPECT_EQ(w->frameTicks, 1);
  EXPECT_EQ(w->gameTicks, 0);
  w->StartCoroutine(w->EveryFrame());
  // Destroying the object must also drop its endless routine. The check reads the engine's routine
  // count because w is not to be used once its owner is gone.
  Destroy(w->gameObject());
  world.frames(2);
  EXPECT_EQ(world.engine.routineCount(), 0u);
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeAndTheFrameCap) {
  int steps = 0;
  // A local, unregistered type is enough here because AddComponent takes the class itself, not a
  // name from content. The pointer n must be set before the first fixed step dereferences it.
  struct Counter : Component {
    int* n;
    void FixedUpdate() override { ++*n; }
  };
  auto* c = world.engine.createObject("C")->AddComponent<Counter>();
  c->n = &steps;
  // A frame of zero length gets the component started without adding time, so the next 50 frames
  // of 0.02 s account for all 50 steps.
  world.frames(1, 0.0);
  world.frames(50, 0.02);
  EXPECT_EQ(steps, 50);
  steps = 0;
  world.frames(1, 1.0);  // capped at 1/3 s
  // The one-second frame counts as 1/3 s. Sixteen steps fit a step of 0.02 s: 16 x 0.02 = 0.32 is
  // within 0.333, while a seventeenth would need 0.34.
  EXPECT_EQ(steps, 16);
  EXPECT_NEAR(world.engine.deltaTime(), 1.0f / 3.0f, 1e-6);
  steps = 0;
  world.engine.timeScale = 0;
  world.frames(10, 0.02);
  EXPECT_EQ(steps, 0);
}

TEST_F(EngineTest, SceneLoadsAtEndOfFrameAndSurvivorsStay) {
  world.addScene("One", probeScene("A", "B"));
  world.addScene("Two", probeScene("C", "D"));
  world.engine.loadSceneNow("One");
  GameObject* keep = world.engine.createObject("Keeper");
  // Marks the object to outlive scene changes. Object A from the same scene has no such mark and
  // serves as the contrast: its handle must read empty after the switch.
  DontDestroyOnLoad(keep);
  Ref<GameObject> keepRef(keep), a(GameObject::Find("A"));
  world.frames(1);
  // Only requests the change. The active scene is still "One" until the next frame has run, so
  // code after this call still works with the old scene's objects.
  world.engine.loadScene("Two");
  EXPECT_EQ(world.engine.activeScene().name, "One");
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "Two");
  // Build indices follow the order of the addScene calls, from zero, so "Two" is 1 and
  // loadScene(0) below returns to "One".
  EXPECT_EQ(world.engine.activeScene().buildIndex, 1);
  EXPECT_FALSE(a);
  EXPECT_TRUE(keepRef);
  EXPECT_NE(GameObject::Find("C"), nullptr);
  world.engine.loadScene(0);
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "One");
  // An unknown scene name is refused at the call itself, through the return value, without waiting
  // for a frame.
  EXPECT_FALSE(world.engine.loadScene("Nowhere"));
}

TEST_F(EngineTest, ASceneThatCannotBeLoadedIsNotStarted) {
  world.addScene("One", probeScene("A", "B"));
  world.addScene("Broken", R"([{"name": "X", "components": [{"type": "NoSuchType"}]}])");
  world.engine.loadSceneNow("One");
  world.frames(1);
  world.engine.loadScene("Broken");
  // The request is processed in this frame and fails on the component type. The running scene must
  // keep both its name and its objects, and the reason is kept in lastLoadError.
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "One");
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_NE(world.engine.lastLoadError().find("scenes/Broken.json: X: unknown component type \"NoSuchType\""),
            std::string::npos)
      << world.engine.lastLoadError();
}

TEST_F(EngineTest, AsyncLoadWaitsForActivationToBeAllowed) {
  world.addScene("One", probeScene("A", "B"));
  world.addScene("Two", probeScene("C", "D"));
  world.engine.loadSceneNow("One");
  auto op = world.engine.loadSceneAsync("Two");
  // Holds the finished load back. While this is false, progress stays at 0.9, isDone stays false
  // and the old scene stays active however many frames pass; once it is true, one frame completes
  // the switch.
  op->allowSceneActivation = false;
  world.frames(10);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(world.engine.activeScene().name, "One");
  op->allowSceneActivation = true;
  world.frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(world.engine.activeScene().name, "Two");
}

TEST_F(EngineTest, ContentFieldsReferencesAndBindings) {
  // The event bindings cover three ways to name a receiver: a component id, an object id whose
  // component is found by the method, and an object id with the component type given. The
  // references mix ids and paths, and some point to objects declared later in the text.
  world.addScene("One", R"([
    {"id": "root", "name": "Root", "tag": "Player", "position": [1, 2, 3], "components": [
      {"type": "Holder", "id": "h", "fields": {
        "flag": true, "count": 7, "speed": 2.5, "text": "LEVEL 01", "point": [1, 0, -1],
        "tint": [1, 0.5, 0], "paint": [255, 128, 0, 255], "mode": "On",
        "target": {"path": "Root/Child"}, "probe": {"ref": "child"},
        "list": [{"ref": "child"}, {"ref": "root"}], "pair": [null, {"ref": "child"}],
        "onClick": [{"target": {"ref": "h"}, "method": "Press"},
                    {"target": {"ref": "root"}, "method": "Say", "argument": "left"},
                    {"target": {"ref": "root"}, "component": "Holder", "method": "Pick", "argument": {"ref": "child"}}]}}],
     "children": [{"id": "child", "name": "Child", "active": false,
                   "components": [{"type": "Probe", "fields": {"label": "P"}}]}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("One")) << world.engine.lastLoadError();
  GameObject* root = GameObject::Find("Root");
  ASSERT_NE(root, nullptr);
  auto* h = root->GetComponent<Holder>();
  GameObject* child = root->transform().GetChild(0)->gameObject();
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->text, "LEVEL 01");
  EXPECT_EQ(h->mode, Holder::Mode::On);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(root->transform().position(), Vector3(1, 2, 3));
  // Byte channels are scaled by 255 on conversion, so 128 becomes about 0.502 and not exactly one
  // half.
  EXPECT_FLOAT_EQ(Color(h->paint).g, 128.0f / 255.0f);
  EXPECT_EQ(h->target.get(), child);
  EXPECT_EQ(h->probe.get(), child->GetComponent<Probe>());
  ASSERT_EQ(h->list.size(), 2u);
  EXPECT_EQ(h->list[1].get(), root);
  // A null in content is accepted and leaves the handle empty, while an unknown id is a load
  // error.
  EXPECT_EQ(h->pair[0].get(), nullptr);
  EXPECT_FALSE(child->activeSelf());
  // One Invoke runs all three bindings, each passing the argument given in content. Pick receives
  // the inactive child, so a reference argument does not depend on the object being active.
  h->onClick.Invoke();
  EXPECT_EQ(h->pressed, 1);
  EXPECT_EQ(h->lastArg, "left");
  EXPECT_EQ(h->lastObject, child);
}

TEST_F(EngineTest, MalformedContentNamesFileObjectAndField) {
  struct Case {
    std::string objects;
    // Compared as a part of the error text, so a message may carry more before or after it.
    std::string expected;
  };
  std::vector<Case> cases = {
      {R"([{"name": "A", "components": [{"type": "Nope"}]}])",
       "scenes/S.json: A: unknown component type \"Nope\""},
      {R"([{"name": "A", "components": [{"type": "Holder", "fields": {"colour": 1}}]}])",
       "scenes/S.json: A: Holder.colour: the component type Holder has no field \"colour\""},
      {R"([{"name": "A", "components": [{"type": "Holder", "fields": {"count": "seven"}}]}])",
       "scenes/S.json: A: Holder.count: expected a whole number, found a text"},
      {R"([{"name": "A", "components": [{"type": "Holder", "fields": {"target": {"ref": "ghost"}}}]}])",
       "scenes/S.json: A: Holder.target: no object or component with the id \"ghost\""},
      {R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "fields": {"probe": {"path": "A"}}}]}]}])",
       "scenes/S.json: A/B: Holder.probe: the referenced object has no component of the field's type"},
      {R"([{"name": "A", "components": [{"type": "Holder", "id": "h", "fields": {"onClick": [{"target": {"ref": "h"}, "method": "Fly"}]}}]}])",
       "A: Holder.onClick: type Holder has no bindable method \"Fly\""},
      {R"([{"id": "x", "name": "A"}, {"id": "x", "name": "B"}])",
       "scenes/S.json: B: the id \"x\" is used twice"},
      {R"([{"name": "A", "colour": 1}])", "scenes/S.json: A: unknown key \"colour\" on an object"},
      {R"([{"name": "A" )", "scenes/S.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    // A fresh world for each case lets every case use the scene name "S" and keeps an earlier
    // error or id from affecting the next one.
    TestWorld w;
    w.addScene("S", c.objects);
    EXPECT_FALSE(w.engine.loadSceneNow("S")) << c.objects;
    EXPECT_NE(w.engine.lastLoadError().find(c.expected), std::string::npos)
        << "got: " << w.engine.lastLoadError() << "\nwanted: " << c.expected;
  }
}

// A reference inside a prefab must resolve within the new copy. If it were resolved once and
// shared, b's target would be a's child.
TEST_F(EngineTest, InstantiatedCopiesPointIntoThemselves) {
  world.addPrefab(
      "thing",
      R"({"name": "Thing", "components": [{"type": "Holder", "fields": {"target": {"ref": "inner"}}}],
                              "children": [{"id": "inner", "name": "Inner"}]})");
  world.addScene("One", "[]");
  world.engine.loadSceneNow("One");
  Prefab prefab = world.engine.assets().prefab("thing");
  GameObject* a = Instantiate(prefab, Vector3(5, 0, 0), Quaternion::identity());
  GameObject* b = Instantiate(prefab);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetComponent<Holder>()->target.get(), a->transform().GetChild(0)->gameObject());
  EXPECT_EQ(b->GetComponent<Holder>()->target.get(), b->transform().GetChild(0)->gameObject());
  EXPECT_EQ(a->transform().position(), Vector3(5, 0, 0));

  // Changed on the live instance, not on the prefab. The clone must show 42, which proves that
  // Instantiate on an object copies its current state.
  a->GetComponent<Holder>()->count = 42;
  GameObject* c = Instantiate(a);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "Thing(Clone)");
  EXPECT_EQ(c->GetComponent<Holder>()->count, 42);
  // The source's target pointed to its own child, so the copy's target has to be redirected to the
  // matching child of the copy.
  EXPECT_EQ(c->GetComponent<Holder>()->target.get(), c->transform().GetChild(0)->gameObject());
  EXPECT_NE(c->transform().GetChild(0)->gameObject(), a->transform().GetChild(0)->gameObject());
}

TEST_F(EngineTest, PrefabInstancesTakeOverridesOnTheirRootAndChildren) {
  world.addPrefab("panel", R"({"name": "Panel", "components": [{"type": "Holder"}],
                              "children": [{"name": "button", "components": [{"type": "Holder"}]}]})");
  // An override without a path applies to the instance's root, and one with a path applies to the
  // child found below that root. Its references may reach objects outside the prefab, and scene
  // paths use the instance's name "HUD", not the prefab's "Panel".
  world.addScene("One", R"([
    {"id": "dispatch", "name": "Dispatch", "components": [{"type": "Holder"}]},
    {"prefab": "panel", "name": "HUD", "overrides": [
      {"component": "Holder", "fields": {"count": 3}},
      {"path": "button", "component": "Holder", "fields": {"onClick": [
        {"target": {"ref": "dispatch"}, "method": "Pick", "argument": {"path": "HUD/button"}}]}}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("One")) << world.engine.lastLoadError();
  GameObject* hud = GameObject::Find("HUD");
  GameObject* button = GameObject::Find("HUD/button");
  ASSERT_TRUE(hud && button);
  EXPECT_EQ(hud->GetComponent<Holder>()->count, 3);
  button->GetComponent<Holder>()->onClick.Invoke();
  EXPECT_EQ(GameObject::Find("Dispatch")->GetComponent<Holder>()->lastObject, button);

  TestWorld bad;
  // This prefab has no children, so the override path "nope" matches nothing. That must fail the
  // load and not be skipped silently.
  bad.addPrefab("panel", R"({"name": "Panel"})");
  bad.addScene(
      "S", R"([{"prefab": "panel", "overrides": [{"path": "nope", "component": "Holder", "fields": {}}]}])");
  EXPECT_FALSE(bad.engine.loadSceneNow("S"));
  EXPECT_NE(bad.engine.lastLoadError().find("the prefab has no child at \"nope\""), std::string::npos);
}

TEST_F(EngineTest, ReparentingKeepsTheWorldPose) {
  GameObject* parent = world.engine.createObject("P");
  parent->transform().setPosition({10, 0, 0});
  parent->transform().setRotation(Quaternion::Euler(0, 90, 0));
  parent->transform().setLocalScale({2, 2, 2});
  GameObject* child = world.engine.createObject("C");
  child->transform().setPosition({10, 0, 2});
  // The true argument keeps the world pose, so the local pose has to be recomputed from the
  // parent's position, rotation and scale.
  child->transform().SetParent(&parent->transform(), true);
  Vector3 p = child->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 2, 1e-4);
  Vector3 local = child->transform().localPosition();
  EXPECT_NEAR(local.x, -1,
              1e-4);  // (0, 0, 2) world offset is -X in the parent turned 90 degrees, halved by scale
  EXPECT_NEAR(local.z, 0, 1e-4);
  // Moving the parent shows that the child is now attached. Its local (-1, 0, 0) is doubled by
  // scale and turned to (0, 0, 2), so with the parent at the origin world z is still 2.
  parent->transform().setPosition({0, 0, 0});
  EXPECT_NEAR(child->transform().position().z, 2, 1e-4);
  EXPECT_EQ(child->path(), "P/C");
  EXPECT_EQ(GameObject::Find("P/C"), child);
}

}  // namespace

namespace {

TEST(MaterialTest, NamedColoursAreSharedByEveryHolder) {
  auto m = std::make_shared<engine::Material>();
  EXPECT_EQ(m->color(), engine::Color::white());
  EXPECT_EQ(m->GetColor("_CandyColor"), engine::Color::black());  // an unset property reads black
  // Copies the shared pointer, not the material, so colours set through alias must be readable
  // through m. The named colour and the main colour are stored apart: setting one leaves the other
  // as it was.
  auto alias = m;
  alias->SetColor("_CandyColor", {1, 0.5f, 0});
  alias->setColor({0, 0, 1});
  EXPECT_EQ(m->GetColor("_CandyColor"), engine::Color(1, 0.5f, 0));
  EXPECT_EQ(m->color(), engine::Color(0, 0, 1));
  EXPECT_TRUE(m->HasProperty("_CandyColor"));
}

}  // namespace

namespace {

// The fixture does not clear this log, so the test that uses it does so itself, before measuring
// and at the end.
std::vector<std::string> tickLog;

class TickBase : public Component {
 public:
  void Update() override { tickLog.push_back(gameObject()->name()); }
};
class TickDerived : public TickBase {};  // its Update is its base's
class TickPlain : public Component {};
class TickLate : public Component {
  void LateUpdate() override { tickLog.push_back(gameObject()->name() + " late"); }  // private
};
// Has no registration below, so nothing in the registry says which handlers it has. Its Update
// must be called all the same.
class TickUnregistered : public Component {
 public:
  void Update() override { tickLog.push_back(gameObject()->name()); }
};
BARRICADE_COMPONENT(TickBase) {}
BARRICADE_COMPONENT_DERIVED(TickDerived, TickBase) {}
BARRICADE_COMPONENT(TickPlain) {}
BARRICADE_COMPONENT(TickLate) {}

}  // namespace

// The frame skips only handlers a type leaves to Component; the ones it calls keep the order of the objects.
TEST(EngineTickTest, HandlersRunForEveryTypeThatHasThemInTheOrderTheObjectsCame) {
  EXPECT_EQ(Registry::instance().find("TickPlain")->ticks, 0u);
  // The handler bits take inheritance into account: TickDerived declares nothing itself but
  // reports its base's Update. TickLate reports LateUpdate even though its override is private.
  EXPECT_EQ(Registry::instance().find("TickDerived")->ticks, unsigned(kTicksUpdate));
  EXPECT_EQ(Registry::instance().find("TickLate")->ticks, unsigned(kTicksLateUpdate));
  TestWorld w;
  w.addScene("S", R"([{"name": "a", "components": [{"type": "TickDerived"}]},
                      {"name": "b", "components": [{"type": "TickPlain"}, {"type": "TickLate"}]},
                      {"name": "c", "components": [{"type": "TickBase"}]}])");
  ASSERT_TRUE(w.engine.loadSceneNow("S")) << w.engine.lastLoadError();
  // Added after the scene has loaded, so this component comes after the one on c, although its
  // object b stands before c.
  w.engine.findIncludingInactive("b")->AddComponent<TickUnregistered>();
  tickLog.clear();
  w.frames(1);
  // All Update calls come first, in the order the components were added: a, c, then the late
  // addition on b. LateUpdate on b follows as a separate phase.
  EXPECT_EQ(tickLog, (std::vector<std::string>{"a", "c", "b", "b late"}));
  tickLog.clear();
}
