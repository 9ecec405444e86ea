// Costs of loading content: a deep chain of nested children, a wide scene of siblings, and the copy of a
// live chain; each should grow in step with the number of objects.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

namespace {

// The object is left open, without its closing brace, so that the caller can add children or close
// it.
std::string node(int i) {
  return R"({"name": "n)" + std::to_string(i) + R"(", "id": "n)" + std::to_string(i) +
         R"(", "position": [0, 1, 0], "components": [{"type": "MeshFilter", "fields": {"mesh": "box"}}])";
}

// Nested: every object is the only child of the one before.
std::string chainScene(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += node(i) + (i + 1 < depth ? R"(, "children": [)" : "");
  // The innermost object has no child list and closes with "}", the others with "]}". Depth 3
  // opens n0, n1 and n2, then appends "}", "]}" and "]}".
  for (int i = 0; i < depth; ++i) s += i == 0 ? "}" : "]}";
  return R"({"name": "Chain", "objects": [)" + s + "]}";
}

// Flat: siblings under one root, each referring to the root.
std::string wideScene(int count) {
  // Each sibling also has one leaf child, so a count of 1000 makes 2001 objects with the root.
  std::string s = R"({"name": "root", "id": "root", "children": [)";
  for (int i = 0; i < count; ++i)
    s +=
        (i ? "," : "") + node(i) + R"(, "children": [{"name": "leaf", "components": [{"type": "Camera"}]}]})";
  return R"({"name": "Wide", "objects": [)" + s + "]}]}";
}

// Owns a scratch folder named after the process id and deletes it with all its contents at the
// end.
class AssetsDir {
 public:
  AssetsDir()
      : path_(std::filesystem::temp_directory_path() / ("barricade-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_ / "scenes");
  }
  ~AssetsDir() { std::filesystem::remove_all(path_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it.
  void write(const std::string& file, const std::string& text) { std::ofstream(path_ / file) << text; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void loadBench(benchmark::State& state, const std::string& text) {
  // Declared before `assets`, so the folder outlives its reader.
  AssetsDir dir;
  dir.write("scenes/s.json", text);
  engine::Assets assets(dir.path());
  // Reading the JSON, building the objects and freeing them are all timed; writing the file is
  // not.
  for (auto _ : state) {
    auto doc = assets.readJson("scenes/s.json");
    auto objects = engine::ContentLoader::buildScene(assets, doc, "scenes/s.json");
    benchmark::DoNotOptimize(objects.data());
  }
  // N is the benchmark's argument, from which Complexity() fits the growth.
  state.SetComplexityN(state.range(0));
}

void BM_LoadDeepChain(benchmark::State& state) {
  loadBench(state, chainScene(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadDeepChain)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_LoadWideScene(benchmark::State& state) {
  loadBench(state, wideScene(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadWideScene)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CopyLiveChain(benchmark::State& state) {
  engine::Engine e;
  engine::GameObject* root = e.createObject("n0");
  engine::GameObject* last = root;
  // Starts at 1 because the root is the first link: 250 gives the root and 249 descendants.
  for (int i = 1; i < state.range(0); ++i) {
    engine::GameObject* g = e.createObject("n" + std::to_string(i));
    g->transform().SetParent(&last->transform(), false);
    last = g;
  }
  for (auto _ : state) {
    // Copying starts from the same root each time, and the copies go before the next round, so the
    // chain stays the same length.
    auto objects = engine::ContentLoader::clone(e.assets(), root);
    benchmark::DoNotOptimize(objects.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyLiveChain)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  // Comes first so that log lines do not mix with the figures or add to the times.
  engine::Log::setStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
