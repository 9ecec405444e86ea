#pragma once
// The desktop build's main loop, installed by the desktop backend library when it is linked in.
#include <functional>
#include <string>

namespace engine {
class Runtime;
namespace desktop {
// Runs the window until the game quits; returns the process exit status.
inline std::function<int(Runtime&)> run;
// Named desktop benchmarks ("render"), each printing its figures; returns the exit status.
inline std::function<int(Runtime&, const std::string&)> bench;
}  // namespace desktop
}  // namespace engine
