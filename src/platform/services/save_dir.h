#pragma once
#include <filesystem>
#include <optional>

namespace engine {

// The folder for settings, saves and analytics: `flag` if given, else $XDG_DATA_HOME/barricade, else
// $HOME/.local/share/barricade. Creates it and its parents; the folder itself is made owner-only (0700).
// Throws std::runtime_error when there is no such folder and it cannot be made.
std::filesystem::path resolveSaveDir(const std::optional<std::filesystem::path>& flag);

}  // namespace engine
