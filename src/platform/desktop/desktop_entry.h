#pragma once
// The desktop backend's entry points. The backend is a plugin beside the game binary (barricade-desktop.so),
// loaded only when a window or a GL drawing is wanted, so a headless run never maps SDL, GL or the sound
// libraries; its static initialiser installs these. A program that links the backend in (the desktop tests)
// has them from the start.
#include <functional>
#include <string>

namespace engine {
class Runtime;
namespace desktop {
// Runs the window until the game quits; returns the process exit status.
inline std::function<int(Runtime&)> run;
// Named desktop benchmarks ("render"), each printing its figures; returns the exit status.
inline std::function<int(Runtime&, const std::string&)> bench;
// Draws the current frame on an offscreen surface of the screen's size into a PNG; false when the file cannot
// be written, std::exception with the reason when there is no offscreen renderer.
inline std::function<bool(Runtime&, const std::string& file)> screenshot;
}  // namespace desktop
}  // namespace engine
