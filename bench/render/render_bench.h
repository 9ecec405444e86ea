#pragma once
// `barricade --bench render`: a still scene of 300 boxes, one car and the level HUD in a 1280x720 window,
// drawn as fast as possible; prints frames per second and, per frame, the time in the game's own work
// (frame loop, scene walk, UI layout) and the time in GL calls and buffer swaps, each measured with
// steady_clock around them, and the CPU time of all the process's threads (the rasteriser's too). Twice: the
// boxes as separate objects, then marked static (batched). With --scene NAME it plays that scene of the build
// list instead (--autopilot drives a level), 300 frames of 1/60 s each after 60 of warm-up, so every run
// draws the same frames. With --screenshot the last frame is written too.
#include <iosfwd>

namespace engine {
class Runtime;
}

namespace barricade {

// Added to the desktop's benchmarks as "render"; opens its window through engine::desktop::openBenchWindow.
int renderBench(engine::Runtime& runtime, std::ostream& out);

}  // namespace barricade
