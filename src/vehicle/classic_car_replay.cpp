// The cars' poses are a replay checkpoint: a recording that no longer drives the same says so by them first.
#include "platform/automation/replay_checkpoints.h"
#include "platform/core/engine.h"
#include "vehicle/classic_car.h"

namespace {

[[maybe_unused]] const bool carsChecked = engine::ReplayCheckpoints::add(
    {"cars", "the cars stand elsewhere", [](const engine::Engine& e, engine::Hasher& h) {
       e.forEachObject([&](engine::GameObject* g) {
         if (!g->activeInHierarchy() || g->destroyPending() || !g->GetComponent<Classic_Car>()) return;
         const engine::Transform& t = g->transform();
         h.text(g->path());
         h.vector(t.position());
         h.rotation(t.rotation());
       });
     }});

}  // namespace
