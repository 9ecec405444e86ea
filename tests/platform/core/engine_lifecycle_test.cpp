// Handler faults, enable/disable paths and re-entry guards, driven by hand-ticked frames.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// One log for all components, in call order, with entries like "P.Start". It outlives the objects,
// so calls made during destruction can still be counted.
std::vector<std::string> calls;
// Empty matches no handler, so then nothing throws.
std::string throwIn;  // the handler a LifecycleThrower throws from

class LifecycleThrower : public Component {
 public:
  void Awake() override { hit("Awake"); }
  void OnEnable() override { hit("OnEnable"); }
  void Start() override { hit("Start"); }
  void FixedUpdate() override { hit("FixedUpdate"); }
  void Update() override { hit("Update"); }
  void LateUpdate() override { hit("LateUpdate"); }
  void OnDisable() override { hit("OnDisable"); }
  void OnDestroy() override { hit("OnDestroy"); }

 private:
  // Records the call before throwing, so the log also shows handlers that failed.
  void hit(const std::string& handler) {
    calls.push_back("T." + handler);
    if (handler == throwIn) throw std::runtime_error("boom");
  }
};
BARRICADE_COMPONENT(LifecycleThrower) {}

// Records its calls under its label.
class LifecycleProbe : public Component {
 public:
  std::string label;
  void Awake() override { calls.push_back(label + ".Awake"); }
  void OnEnable() override { calls.push_back(label + ".OnEnable"); }
  void Start() override { calls.push_back(label + ".Start"); }
  void Update() override { calls.push_back(label + ".Update"); }
  void OnDisable() override { calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
};
BARRICADE_COMPONENT(LifecycleProbe) {
  t.field("label", &LifecycleProbe::label);
}

// The label is set after AddComponent returns. On an active object Awake and OnEnable have already
// run by then and were logged without a label, so a test that needs them starts with an inactive
// object or takes the label from a scene.
LifecycleProbe* probeOn(GameObject* g, const std::string& label) {
  auto* p = g->AddComponent<LifecycleProbe>();
  p->label = label;
  return p;
}

// TearDown runs before the members are destroyed, so clearing throwIn there lets the world take
// its objects down without injected faults. The log is declared before the world and so still
// exists while the world is torn down.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    throwIn.clear();
  }
  void TearDown() override { throwIn.clear(); }
  engine::test::LogCapture log;
  TestWorld world;
};

// P sits on the same object as the thrower, after it, and O on another object of the same destroy
// batch. Their calls show that a fault stops neither the object's other components nor the rest of
// the batch.
TEST_F(LifecycleTest, AThrowingHandlerIsLoggedWithItsPathAndTheFrameAndTheDestroyBatchGoOn) {
  for (std::string handler :
       {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"}) {
    SCOPED_TRACE(handler);
    calls.clear();
    engine::test::LogCapture capture;
    {
      TestWorld w;
      throwIn = handler;
      Ref<GameObject> rootRef, otherRef;
      // The first frame lasts 0.02 s, so that FixedUpdate gets a turn too. Switching the root off
      // and on brings OnDisable and OnEnable, and the short last frame carries out the destroys.
      EXPECT_NO_THROW({
        GameObject* root = w.engine.createObject("Root");
        GameObject* child = w.engine.createObject("Child");
        child->transform().SetParent(&root->transform());
        child->AddComponent<LifecycleThrower>();
        probeOn(child, "P");
        GameObject* other = w.engine.createObject("Other");
        probeOn(other, "O");
        rootRef = Ref<GameObject>(root);
        otherRef = Ref<GameObject>(other);
        w.frames(1, 0.02);
        root->SetActive(false);
        root->SetActive(true);
        Destroy(root);
        Destroy(other);
        w.frames(1, 0.001);
      });
      EXPECT_FALSE(rootRef);
      EXPECT_FALSE(otherRef);
      // Cleared while the world still exists, so its destruction at the end of the block throws
      // nothing more.
      throwIn.clear();
    }
    // Every handler of the batch ran once, after the one that threw.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "P.OnDestroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "O.OnDestroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "P.Start"), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), "P.Update"), 1);
    auto errors = capture.errors();
    std::string wanted = "LifecycleThrower." + handler + " on Root/Child threw: boom";
    ASSERT_FALSE(errors.empty());
    // A handler such as OnEnable runs, and throws, more than once, so the number of errors is left
    // open, but each must have the same text.
    for (const auto& e : errors) EXPECT_EQ(e, wanted);
  }
}

class FaultyRoutines : public Component {
 public:
  // The co_return is never reached, but it makes this a coroutine. Without it the exception would
  // leave the plain call itself, before StartCoroutine could catch and log it.
  Coroutine AtOnce() {
    throw std::runtime_error("at start");
    co_return;
  }
  // Gets through its start and fails when resumed, which is a different path through the engine.
  Coroutine AfterAFrame() {
    co_await NextFrame{};
    throw std::runtime_error("after a frame");
  }
};
BARRICADE_COMPONENT(FaultyRoutines) {}

TEST_F(LifecycleTest, ATimedRoutineThatThrowsIsLoggedWithItsOwnersPathWhetherStartingOrResuming) {
  GameObject* holder = world.engine.createObject("Holder");
  GameObject* w = world.engine.createObject("W");
  w->transform().SetParent(&holder->transform());
  auto* f = w->AddComponent<FaultyRoutines>();
  world.frames(1);
  f->StartCoroutine(f->AtOnce());
  f->StartCoroutine(f->AfterAFrame());
  world.frames(2);
  EXPECT_EQ(log.errors(),
            (std::vector<std::string>{"A timed routine of FaultyRoutines on Holder/W threw: at start",
                                      "A timed routine of FaultyRoutines on Holder/W threw: after a frame"}));
  // A routine that threw must also be dropped, or the engine would keep it among the running ones.
  EXPECT_EQ(world.engine.routineCount(), 0u);
}

TEST_F(LifecycleTest, EnableAndDisableNotifyOncePerChangeOnEveryPath) {
  GameObject* parent = world.engine.createObject("Parent");
  // Switched off before the child is added, so the probe has had no handler called when its label
  // is set, and even Awake is logged as "C.Awake".
  parent->SetActive(false);
  GameObject* child = world.engine.createObject("Child");
  child->transform().SetParent(&parent->transform());
  auto* p = probeOn(child, "C");  // inactive: no Awake yet
  EXPECT_TRUE(calls.empty());
  // Toggling a component under an inactive parent changes nothing in effect, so no handler may be
  // called.
  p->setEnabled(false);
  p->setEnabled(true);
  EXPECT_TRUE(calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
  calls.clear();
  p->setEnabled(false);
  child->SetActive(false);  // already disabled: no second OnDisable
  child->SetActive(true);
  EXPECT_EQ(calls, std::vector<std::string>{"C.OnDisable"});
  calls.clear();
  // The second call is no change and must not bring another OnEnable.
  p->setEnabled(true);
  p->setEnabled(true);
  world.frames(2, 0.001);
  // Queued for Start by both enables: one Start.
  EXPECT_EQ(calls, (std::vector<std::string>{"C.OnEnable", "C.Start", "C.Update", "C.Update"}));
  calls.clear();
  // Destroy only marks the object; the handlers run in the next frame, OnDisable before OnDestroy.
  Destroy(child);
  world.frames(1, 0.001);
  EXPECT_EQ(calls, (std::vector<std::string>{"C.OnDisable", "C.OnDestroy"}));
}

// Runs `action` once, from the handler named in `in`.
class LifecycleMeddler : public Component {
 public:
  // Static because the component is created from scene data; the test sets both before it triggers
  // anything.
  static inline std::string in;
  static inline std::function<void()> action;
  void Update() override { maybe("Update"); }
  void OnDisable() override { maybe("OnDisable"); }
  void OnDestroy() override {
    calls.push_back("M.OnDestroy");
    maybe("OnDestroy");
  }

 private:
  void maybe(const char* handler) {
    if (in != handler || !action) return;
    // The action is taken out and cleared before it runs. If it causes a handler to be entered
    // again, that call finds nothing to do, so the action cannot recurse.
    auto a = std::move(action);
    action = nullptr;
    a();
  }
};
BARRICADE_COMPONENT(LifecycleMeddler) {}

// M comes before N, so N's handlers are still due when M interferes. N takes its label from the
// scene, which has it set without a call to probeOn.
const std::string kMeddlerScene = R"([{"name": "M", "components": [{"type": "LifecycleMeddler"}]},
                                      {"name": "N", "components": [{"type": "LifecycleProbe", "fields": {"label": "N"}}]}])";

// Each case lets M call back into the engine at a moment when that must be refused. The outer
// frame or load has to finish as if nothing had happened, with one error logged.
TEST_F(LifecycleTest, RunningAFrameOrLoadingASceneFromInsideAFrameOrADestroyBatchIsRefused) {
  struct Case {
    const char* in;       // the handler that meddles
    const char* meddle;   // "frame": runFrame, "load": loadSceneNow("Two")
    const char* trigger;  // "frame": run a frame after Destroy(M), "load": loadSceneNow("Three")
    const char* scene;    // the active scene afterwards
  };
  const Case cases[] = {
      {"Update", "frame", "frame", "One"},    {"Update", "load", "frame", "One"},
      {"OnDestroy", "frame", "frame", "One"}, {"OnDestroy", "load", "frame", "One"},
      {"OnDisable", "load", "frame", "One"},  {"OnDestroy", "frame", "load", "Three"},
      {"OnDestroy", "load", "load", "Three"}, {"OnDisable", "load", "load", "Three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + c.meddle + " " + c.trigger);
    calls.clear();
    engine::test::LogCapture capture;
    TestWorld w;
    w.addScene("One", kMeddlerScene);
    w.addScene("Two", "[]");
    w.addScene("Three", "[]");
    ASSERT_TRUE(w.engine.loadSceneNow("One"));
    w.frames(1);
    // A nested frame that was wrongly run would raise the count by more than the one frame the
    // test asks for.
    int frames = w.engine.frameCount();
    // Starts as true, so the later check fails both when the nested load succeeds and when the
    // action never runs.
    bool loaded = true;
    LifecycleMeddler::in = c.in;
    LifecycleMeddler::action = [&] {
      if (std::string(c.meddle) == "frame")
        w.engine.runFrame(1.0 / 60.0);
      else
        loaded = w.engine.loadSceneNow("Two");
    };
    // These references become empty once their objects are destroyed, which shows below whether
    // the batch was completed.
    Ref<GameObject> m(GameObject::Find("M")), n(GameObject::Find("N"));
    if (std::string(c.trigger) == "frame") {
      if (std::string(c.in) != "Update") {
        // Both are destroyed before the same frame, so N is waiting in the batch while M's handler
        // interferes.
        Destroy(m.get());
        Destroy(n.get());
      }
      w.frames(1);
      EXPECT_EQ(w.engine.frameCount(), frames + 1);
    } else {
      EXPECT_TRUE(w.engine.loadSceneNow("Three"));
      EXPECT_EQ(w.engine.frameCount(), frames);
    }
    // The action refers to locals of this pass, so it must not remain set after they are gone.
    LifecycleMeddler::action = nullptr;
    if (std::string(c.meddle) == "load") {
      EXPECT_FALSE(loaded);
    }
    EXPECT_EQ(w.engine.activeScene().name, c.scene);
    // The batch finished once, whole.
    if (std::string(c.in) != "Update") {
      EXPECT_FALSE(m);
      EXPECT_FALSE(n);
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "M.OnDestroy"), 1);
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "N.OnDestroy"), 1);
    } else {
      EXPECT_TRUE(m);
    }
    EXPECT_EQ(capture.errors().size(), 1u);
  }
}

// Wrong calls return empty or do nothing, and the log tells which check refused them. Neither the
// hierarchy nor the number of objects may change.
TEST_F(LifecycleTest, BadCallsFromGameCodeAreLoggedWithFileLineAndConditionAndChangeNothing) {
  GameObject* parent = world.engine.createObject("Parent");
  GameObject* child = world.engine.createObject("Child");
  child->transform().SetParent(&parent->transform());
  // The where text must start the message and ends with the colon before the line number, so
  // moving code within its file does not break the test.
  struct Case {
    std::function<bool()> call;  // true when it returned empty
    std::string where;
    std::string condition;
  };
  // The condition is compared as the source text of the failed check, so rewording a check in the
  // engine means changing it here as well. The last case would hang a parent under its own child,
  // which would make a loop.
  const Case cases[] = {
      {[&] { return child->AddComponent("NoSuchComponent") == nullptr; },
       "src/platform/core/game_object.cpp:", "info && info->create"},
      {[&] { return Instantiate(Prefab{}) == nullptr; }, "src/platform/core/engine_lifecycle.cpp:", "prefab"},
      {[&] { return Instantiate(static_cast<GameObject*>(nullptr)) == nullptr; },
       "src/platform/core/engine_lifecycle.cpp:", "original"},
      {[&] {
         parent->transform().SetParent(&child->transform());
         return parent->transform().parent() == nullptr;
       },
       "src/platform/core/game_object.cpp:", "!parent || !parent->IsChildOf(this)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where + c.condition);
    engine::test::LogCapture capture;
    EXPECT_TRUE(c.call());
    auto errors = capture.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(c.where, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("(check failed: " + c.condition + ")"), std::string::npos) << errors[0];
  }
  EXPECT_EQ(child->parent(), parent);
  // Parent is still the only root: the refused calls left no stray objects behind, and Child is
  // still below it.
  EXPECT_EQ(world.engine.roots().size(), 1u);
}

}  // namespace
