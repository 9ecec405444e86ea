// Timed routines: started by a component, resumed once a frame after Update, stopped with their owner.
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/check.h"
#include "platform/core/engine.h"
#include "platform/core/handler.h"
#include "platform/services/log.h"

namespace engine {

// Runs the routine's first stretch at once, inside this call, and returns its id even if it has
// already ended. The result is 0 when nothing was started: an empty routine, no owner, or an owner
// that is destroyed or on an inactive object.
RoutineId Engine::startRoutine(Component* owner, Coroutine routine) {
  if (!routine.valid()) return 0;
  BARRICADE_CHECK_RETURN(owner, 0, "A timed routine was not started: it has no owner");
  if (owner->destroyed_ || !owner->gameObject_->activeInHierarchy_) {
    Log::warning("A timed routine was not started: its object " + owner->gameObject_->path() +
                 " is inactive");
    return 0;
  }
  auto r = std::make_unique<Routine>();
  r->id = nextRoutineId_++;
  r->owner = owner;
  r->ownerRef = owner;
  r->handle = routine.release();
  // Stays valid while stepRoutine runs: a routine that starts others makes routines_ grow, but
  // only the unique_ptrs move, not the Routine itself.
  Routine* raw = r.get();
  routines_.push_back(std::move(r));
  stepRoutine(*raw);
  return raw->id;
}

// Runs the routine up to its next wait; one that threw, ended or was stopped meanwhile has its frame freed.
void Engine::stepRoutine(Routine& r) {
  // Noted before resuming, so that resumeRoutines does not step the routine again in the same
  // frame.
  r.suspendFrame = frameCount_;
  r.running = true;
  r.handle.resume();
  r.running = false;
  // The exception was kept in the promise; it is taken out and thrown again inside callHandler, so
  // that it is dealt with like one from any other handler of the owner.
  if (auto error = std::exchange(r.handle.promise().error, nullptr)) {
    r.stopped = true;
    if (Component* owner = r.ownerRef.get())
      callHandler(*owner, Handler::Routine, [&] { std::rethrow_exception(error); });
    else
      Log::error("A timed routine of a destroyed component threw");
  }
  if (r.handle.done()) r.stopped = true;
  if (r.stopped) {
    // Reached only once resume has returned, since destroying a coroutine that is still executing
    // is undefined behaviour. Clearing the handle prevents a second destroy.
    r.handle.destroy();
    r.handle = {};
  }
}

// A routine that is running right now is destroyed once it next suspends.
void Engine::stopRoutinesWhere(const std::function<bool(const Routine&)>& match) {
  for (auto& r : routines_)
    if (!r->stopped && match(*r)) {
      r->stopped = true;
      if (!r->running && r->handle) {
        r->handle.destroy();
        r->handle = {};
      }
    }
}

void Engine::stopRoutine(RoutineId id) {
  stopRoutinesWhere([id](const Routine& r) { return r.id == id; });
}

void Engine::stopRoutines(Component* owner) {
  stopRoutinesWhere([owner](const Routine& r) { return r.owner == owner; });
}

size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r->stopped) ++n;
  return n;
}

void Engine::resumeRoutines() {
  size_t n = routines_.size();  // routines started during this pass already ran up to their first wait
  for (size_t i = 0; i < n; ++i) {
    Routine* r = routines_[i].get();
    if (r->stopped || !r->handle) continue;
    // The Ref is tested before the plain owner pointer, which may dangle once the component has
    // been freed.
    if (!r->ownerRef || !r->owner->gameObject_->activeInHierarchy_) {
      stopRoutine(r->id);
      continue;
    }
    // A routine suspended in frame 7 is skipped for the rest of frame 7 and can go on from frame
    // 8.
    if (r->suspendFrame >= frameCount_) continue;
    auto& p = r->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Coroutine::WaitKind::None:
      case Coroutine::WaitKind::NextFrame:
        ready = true;
        break;
      case Coroutine::WaitKind::GameTime:
        ready = time_ + 1e-9 >= p.until;
        break;
      case Coroutine::WaitKind::RealTime:
        ready = realtime_ + 1e-9 >= p.until;
        break;
      case Coroutine::WaitKind::Until:
        // An empty predicate counts as met, so the routine goes on instead of waiting for good.
        ready = !p.predicate || p.predicate();
        break;
    }
    if (ready) stepRoutine(*r);
  }
  std::erase_if(routines_, [](const std::unique_ptr<Routine>& r) { return r->stopped && !r->running; });
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::GameTime;
  // Stored as an absolute time: a wait of 2 seconds begun at time 5 is over at 7.
  until = Engine::get().time() + w.seconds;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = WaitKind::RealTime;
  until = Engine::get().realtimeSinceStartup() + w.seconds;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  // The predicate is not called here but first by a later resumeRoutines, so even a condition that
  // already holds costs one frame.
  predicate = std::move(w.predicate);
  return {};
}

}  // namespace engine
