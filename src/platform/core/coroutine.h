#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   engine::Coroutine Blink(float period) {
//     for (;;) { co_await engine::WaitForSeconds{period}; toggle(); }
//   }
//   StartCoroutine(Blink(1.0f));
//
// A routine runs synchronously up to its first wait when started. It resumes after the frame's Update pass
// once its wait is over: WaitForSeconds counts game time (stops at time scale 0), WaitForSecondsRealtime
// counts real time, NextFrame resumes on the next frame. A routine that throws is stopped and the error
// logged with its owner's path. Parameters are copied into the routine's frame; never pass references to
// temporaries.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct NextFrame {};
// Resumes on the first frame at which the predicate holds (checked once per frame).
struct WaitUntil {
  std::function<bool()> predicate;
};

class Coroutine {
 public:
  enum class WaitKind { None, GameTime, RealTime, NextFrame, Until };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::function<bool()> predicate;
    std::exception_ptr error;

    Coroutine get_return_object() {
      return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : handle_(h) {}
  Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Coroutine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

}  // namespace engine
