#pragma once
// The desktop backend's entry points. The backend is a plugin beside the game binary (barricade-desktop.so),
// loaded only when a window or a GL drawing is wanted, so a headless run never maps SDL, GL or the sound
// libraries; its static initialiser installs these. A program that links the backend in (the desktop tests)
// has them from the start.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace engine {
class Runtime;
class Text;
namespace desktop {
// Runs the window until the game quits; returns the process exit status.
inline std::function<int(Runtime&)> run;
// Runs the desktop benchmark of that name (one of benches()), which prints its figures; returns the exit
// status, 2 for a name that is none.
inline std::function<int(Runtime&, const std::string&)> bench;

// A window a benchmark draws the runtime's frames in: the frame renderer is the engine's last system while
// it is open.
class BenchWindow {
 public:
  virtual ~BenchWindow() = default;
  // Handles the waiting window events; false once the window was closed.
  virtual bool pumpEvents() = 0;
  virtual void swap() = 0;
  virtual int width() const = 0;  // drawn pixels
  virtual int height() const = 0;
  virtual double glSeconds() const = 0;         // in GL calls during the last frame's drawing
  virtual int drawCalls() const = 0;            // of the last frame
  virtual std::string description() const = 0;  // the video driver and GL renderer
  // The last drawn frame as a PNG; false when the file cannot be written.
  virtual bool screenshot(const std::string& file) = 0;
};
// Opens a window of the runtime's size and fullscreen options; std::exception naming what failed.
inline std::function<std::unique_ptr<BenchWindow>(Runtime&, const std::string& title)> openBenchWindow;

// The benchmarks `--bench NAME` runs, added by the game at start (from a static initialiser): each prints
// its figures to the stream and returns the exit status.
using Bench = std::function<int(Runtime&, std::ostream& out)>;
inline std::map<std::string, Bench>& benches() {
  static std::map<std::string, Bench> added;
  return added;
}
// Draws the current frame on an offscreen surface of the screen's size into a PNG; false when the file cannot
// be written, std::exception with the reason when there is no offscreen renderer.
inline std::function<bool(Runtime&, const std::string& file)> screenshot;
// How the text layout fits a label into a box of pixels, its sizes times pixelsPerUnit: the shrink it applies
// (1 when the label fits as it is), 0 when it does not fit even at the smallest size; std::exception when the
// fonts cannot be read.
inline std::function<float(const Text& label, float widthPx, float heightPx, float pixelsPerUnit)> fitText;
}  // namespace desktop
}  // namespace engine
