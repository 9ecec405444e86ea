#pragma once
// The desktop backend's entry points. The backend is a plugin beside the game binary (barricade-desktop.so),
// loaded only when a window or a GL drawing is wanted, so a headless run never maps SDL, GL or the sound
// libraries; its static initialiser installs these. A program that links the backend in (the desktop tests)
// has them from the start.
#include <functional>
#include <string>

namespace engine {
class Runtime;
class Text;
namespace desktop {
// Runs the window until the game quits; returns the process exit status.
inline std::function<int(Runtime&)> run;
// Named desktop benchmarks ("render"), each printing its figures; returns the exit status.
inline std::function<int(Runtime&, const std::string&)> bench;
// Draws the current frame on an offscreen surface of the screen's size into a PNG; false when the file cannot
// be written, std::exception with the reason when there is no offscreen renderer.
inline std::function<bool(Runtime&, const std::string& file)> screenshot;
// How the text layout fits a label into a box of pixels, its sizes times pixelsPerUnit: the shrink it applies
// (1 when the label fits as it is), 0 when it does not fit even at the smallest size; std::exception when the
// fonts cannot be read.
inline std::function<float(const Text& label, float widthPx, float heightPx, float pixelsPerUnit)> fitText;
}  // namespace desktop
}  // namespace engine
