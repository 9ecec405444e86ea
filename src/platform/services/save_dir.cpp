#include "platform/services/save_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/services/log.h"
#include "platform/services/safe_file.h"

namespace engine {
namespace {

// An unset, empty or relative variable counts as absent.
std::optional<std::filesystem::path> absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  std::filesystem::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

bool makePrivateFile(const std::filesystem::path& file) {
  // A link, symbolic or hard, is left as it is: whatever it points to is not the game's to change.
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (fd < 0 && errno != ELOOP) fd = ::open(file.c_str(), O_RDONLY | kFlags);  // a read-only file or folder
  if (fd < 0) return errno == ELOOP;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
      (st.st_mode & 0177) != 0)
    ::fchmod(fd, st.st_mode & 0600);
  ::close(fd);
  return true;
}

std::filesystem::path resolveSaveDir(const std::optional<std::filesystem::path>& flag) {
  std::filesystem::path dir;
  const bool named = flag && !flag->empty();
  if (named) {
    dir = *flag;
  } else if (auto xdg = absoluteEnv("XDG_DATA_HOME")) {
    dir = *xdg / "barricade";
  } else if (auto home = absoluteEnv("HOME")) {
    dir = *home / ".local" / "share" / "barricade";
  } else {
    throw std::runtime_error(
        "No save folder: neither XDG_DATA_HOME nor HOME is an absolute path; give one explicitly");
  }

  auto fail = [&](const std::string& why) {
    return std::runtime_error("Cannot create save folder " + dir.string() + ": " + why);
  };
  std::error_code ec;
  const auto status = std::filesystem::status(dir, ec);
  if (std::filesystem::is_directory(status)) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return dir;  // the store's own open says why
    if (st.st_uid != ::geteuid())
      throw std::runtime_error("Save folder " + dir.string() + " belongs to another user (uid " +
                               std::to_string(st.st_uid) +
                               "), who could change the game's files in it; give the game a folder of "
                               "your own with --save-dir");
    if ((st.st_mode & 077) != 0) {
      if (!named) {
        ::chmod(dir.c_str(), st.st_mode & 0700);
      } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw std::runtime_error(
            "Save folder " + dir.string() + " can be written by other users (mode " + octal(st.st_mode) +
            "), who could change the game's files in it; make it yours alone with chmod 700 " + dir.string() +
            ", or give the game another folder with --save-dir");
      } else {
        Log::warning("Save folder " + dir.string() + " is open to other users (mode " + octal(st.st_mode) +
                     "); the game's files in it are private to you");
      }
    }
    return dir;
  }
  if (std::filesystem::exists(status)) throw fail("a file of that name is in the way");

  // Each folder made here, the parents too, is owner-only whatever the umask: made 0700 and set so, since
  // the umask may have taken bits away (0700 itself, and no child could be made).
  std::filesystem::path made;
  for (const auto& part : dir.lexically_normal()) {
    if (part.empty()) continue;  // "a/b/" ends in an empty part
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) {
      ::chmod(made.c_str(), 0700);
      continue;
    }
    const int err = errno;
    if (err == EEXIST && std::filesystem::is_directory(made, ec)) continue;  // there, or made meanwhile
    if (err == EEXIST) throw fail(made.string() + ": a file of that name is in the way");
    throw fail(std::strerror(err));
  }
  return dir;
}

SaveDirLock::SaveDirLock(const std::filesystem::path& dir) {
  // Checked first: a read-only folder has no lock file to make.
  std::string readOnlyWhy;
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0) {
    readOnly_ = true;
    readOnlyWhy = std::strerror(errno);
  }
  auto warnReadOnly = [&] {
    if (readOnly_)
      Log::warning("Save folder " + dir.string() + " cannot be written (" + readOnlyWhy +
                   "): the game runs on what is saved there, but nothing it saves now is kept, and its "
                   "log is not written there");
  };
  const std::filesystem::path file = dir / ".lock";
  if (!readOnly_) makePrivateFile(file);
  std::string why;
  fd_ = openFolderFile(file, O_RDWR | O_CREAT, 0600, why);
  if (fd_ < 0 && errno != 0) fd_ = openFolderFile(file, O_RDONLY, 0, why);  // a lock needs no write access
  if (fd_ < 0 && readOnly_ && errno == ENOENT) {
    warnReadOnly();
    return;
  }
  if (fd_ < 0)
    throw std::runtime_error("Cannot lock the save folder " + dir.string() + ": " + file.string() + ": " +
                             why);
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) {
    warnReadOnly();
    return;
  }
  const int err = errno;
  ::close(fd_);
  if (err == EWOULDBLOCK)
    throw std::runtime_error("another Barricade is already using the save folder " + dir.string() +
                             "; close it first, or give this one its own folder with --save-dir");
  throw std::runtime_error("Cannot lock the save folder " + dir.string() + ": " + std::strerror(err));
}

SaveDirLock::~SaveDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace engine
