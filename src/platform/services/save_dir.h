#pragma once
#include <filesystem>
#include <optional>

namespace engine {

// The folder for settings, saves and analytics: `flag` if given, else $XDG_DATA_HOME/barricade, else
// $HOME/.local/share/barricade. Creates it and its missing parents, each owner-only (0700) whatever the
// umask. The default folder is the game's own and is made owner-only again when found open to others; a
// folder the player named that already exists and others can only read keeps its bits (it may be shared on
// purpose) with a warning. Throws std::runtime_error naming the folder when it cannot be made, and when
// another user could change the game's files in it: it is theirs, or others can write to it (with the fix).
std::filesystem::path resolveSaveDir(const std::optional<std::filesystem::path>& flag);

// Makes `file` readable and writable by its owner only (0600 at most), creating it empty when missing, so
// a store opened on it next never starts out readable by others. A file of another user, a link or
// anything but a regular file is left as it is. Returns false when it can neither be created nor opened; the
// caller's own open then says why.
bool makePrivateFile(const std::filesystem::path& file);

// An exclusive lock on `dir`/.lock for the object's life, so one game at a time uses a save folder. The
// system drops it with the process, so a crashed game leaves nothing behind.
// A folder this user cannot write (its bits, a read-only disk) is used as it is, with one warning: the game
// reads what is there, every save fails with an error and the log is not written there. Where no lock file
// can be made there, none is taken: nothing can change the folder's files through this game anyway.
class SaveDirLock {
 public:
  // Throws std::runtime_error naming the folder when another game (or another lock) already holds it.
  explicit SaveDirLock(const std::filesystem::path& dir);
  ~SaveDirLock();
  SaveDirLock(const SaveDirLock&) = delete;
  SaveDirLock& operator=(const SaveDirLock&) = delete;

  bool readOnly() const { return readOnly_; }

 private:
  int fd_ = -1;
  bool readOnly_ = false;
};

}  // namespace engine
