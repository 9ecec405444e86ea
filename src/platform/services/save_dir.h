#pragma once
#include <filesystem>
#include <optional>

namespace engine {

// The folder for settings, saves and analytics: `flag` if given, else $XDG_DATA_HOME/barricade, else
// $HOME/.local/share/barricade. Creates it and its parents; the folder itself is made owner-only (0700).
// Throws std::runtime_error when there is no such folder and it cannot be made.
std::filesystem::path resolveSaveDir(const std::optional<std::filesystem::path>& flag);

// An exclusive lock on `dir`/.lock for the object's life, so one game at a time uses a save folder. The
// system drops it with the process, so a crashed game leaves nothing behind.
class SaveDirLock {
 public:
  // Throws std::runtime_error naming the folder when another game (or another lock) already holds it.
  explicit SaveDirLock(const std::filesystem::path& dir);
  ~SaveDirLock();
  SaveDirLock(const SaveDirLock&) = delete;
  SaveDirLock& operator=(const SaveDirLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace engine
