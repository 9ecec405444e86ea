#pragma once
// Loading the desktop backend (window, GL, sound) on demand; see platform/desktop/desktop_entry.h.
#include <string>

namespace barricade {

// Makes engine::desktop::run, ::bench and ::screenshot available: loads the backend beside the binary the
// first time. False, with the reason in `why`, when this build has none or it does not load.
bool loadDesktop(std::string& why);

}  // namespace barricade
