// barricade: the desktop game by default, or --headless for automation, tests and benchmarks.
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/services/log.h"
#include "platform/core/runtime.h"

namespace {

const char* kUsage = R"(usage: barricade [options]

  --headless               run without a window on a virtual clock (automation, tests, benchmarks)
  --script FILE            run an automation script (- reads standard input); implies --headless
  --save-dir DIR           settings, analytics and log folder (default $XDG_DATA_HOME/barricade)
  --assets DIR             content folder (default: assets beside the binary)
  --clock YYYY-MM-DDTHH:MM:SS   headless local time
  --ads PROFILE            advert network behaviour (normal, nofill, fail, slow)
  --analytics STATUS       analytics dependency check result (Available, UnavailableOther, ...)
  --scene NAME             start as usual, then load NAME after the splash scene's first frame
  --frame-dt SECONDS       headless frame step (default 1/60)
  --run-for SECONDS        headless without a script: run this long, then quit
  --phone                  headless: pose as a phone so touch paths run
  --quiet                  no log lines on standard error
  --window WxH             window size (default 1280x720)
  --fullscreen             fullscreen window
  --screenshot FILE        write a PNG of the frame shown at --at SECONDS
  --at SECONDS             when to take the screenshot (default 0)
  --exit-after             quit after the screenshot
  --bench NAME             run a desktop benchmark and print its figures (render; --screenshot keeps its last frame)
  --help                   this text

Script commands:
)";

int usageError(const std::string& message) {
  std::cerr << "barricade: " << message << "\n(see barricade --help)\n";
  return 2;
}

bool toDouble(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C or a stop request ends the run after the current frame, with the settings saved.
  std::signal(SIGINT, [](int) { engine::Runtime::requestQuitFromSignal(); });
  std::signal(SIGTERM, [](int) { engine::Runtime::requestQuitFromSignal(); });
  engine::RuntimeOptions options;
  options.executable = argv[0];
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    double d = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      for (const auto* c : engine::Automation::all()) std::cout << "  " << c->usage << "\n";
      return 0;
    } else if (a == "--headless") {
      options.headless = true;
    } else if (a == "--phone") {
      options.posePhone = true;
    } else if (a == "--quiet") {
      options.logToStderr = false;
    } else if (a == "--fullscreen") {
      options.fullscreen = true;
    } else if (a == "--exit-after") {
      options.exitAfterScreenshot = true;
    } else if (a == "--script") {
      if (!value(v)) return usageError("--script needs a file");
      options.script = v;
      options.headless = true;
    } else if (a == "--save-dir") {
      if (!value(v)) return usageError("--save-dir needs a folder");
      options.saveDir = v;
    } else if (a == "--assets") {
      if (!value(v)) return usageError("--assets needs a folder");
      options.assetsDir = v;
    } else if (a == "--clock") {
      if (!value(v)) return usageError("--clock needs a date and time");
      options.clock = v;
    } else if (a == "--ads") {
      if (!value(v)) return usageError("--ads needs a profile name");
      options.adsProfile = v;
    } else if (a == "--analytics") {
      if (!value(v)) return usageError("--analytics needs a status name");
      options.analyticsStatus = v;
    } else if (a == "--scene") {
      if (!value(v)) return usageError("--scene needs a scene name");
      options.startScene = v;
    } else if (a == "--frame-dt") {
      if (!value(v) || !toDouble(v, d) || d <= 0 || d > 1)
        return usageError("--frame-dt needs seconds in (0, 1]");
      options.frameDt = d;
    } else if (a == "--run-for") {
      if (!value(v) || !toDouble(v, d) || d < 0) return usageError("--run-for needs seconds");
      options.runFor = d;
    } else if (a == "--window") {
      int w = 0, h = 0;
      if (!value(v) || std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 160 || h < 120 || w > 7680 ||
          h > 4320)
        return usageError("--window needs a size like 1280x720");
      options.windowWidth = w;
      options.windowHeight = h;
    } else if (a == "--screenshot") {
      if (!value(v)) return usageError("--screenshot needs a file");
      options.screenshot = v;
    } else if (a == "--at") {
      if (!value(v) || !toDouble(v, d) || d < 0) return usageError("--at needs seconds");
      options.screenshotAt = d;
    } else if (a == "--bench") {
      if (!value(v)) return usageError("--bench needs a benchmark name");
      options.bench = v;
    } else {
      return usageError("unknown option " + a);
    }
  }

  // A malformed script fails before anything runs.
  std::vector<engine::ScriptLine> script;
  if (options.script) {
    std::string error;
    bool ok = false;
    if (*options.script == "-") {
      ok = engine::Automation::parse(std::cin, script, error);
    } else {
      std::ifstream in(*options.script);
      if (!in) return usageError("cannot read the script " + options.script->string());
      ok = engine::Automation::parse(in, script, error);
    }
    if (!ok) {
      std::cerr << "barricade: " << options.script->string() << ": " << error << "\n";
      return 2;
    }
  }

  try {
    engine::Runtime runtime(options);
    if (options.bench) {
      if (!engine::desktop::bench) return usageError("this build has no desktop benchmarks");
      return engine::desktop::bench(runtime, *options.bench);
    }
    if (!options.headless) {
      if (!engine::desktop::run) return usageError("this build has no desktop window; use --headless");
      return engine::desktop::run(runtime);
    }
    if (!runtime.start()) {
      std::cerr << "barricade: the game could not start: " << runtime.engine().lastLoadError() << "\n";
      return 1;
    }
    if (options.script) return engine::Automation::run(runtime, script, std::cout, std::cerr);
    double elapsed = 0;
    while (!runtime.engine().quitRequested() && (!options.runFor || elapsed < *options.runFor)) {
      runtime.frame();
      elapsed += options.frameDt;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "barricade: " << e.what() << "\n";
    return 1;
  }
}
