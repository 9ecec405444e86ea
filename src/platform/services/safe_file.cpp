/*
 * Replaces the contents of a regular file in place, creating it if needed, and returns an empty
 * string on success or the reason for the failure.
 */
#include "platform/services/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

std::string writeNamedFile(const std::filesystem::path& file, std::string_view bytes) {
  // Non-blocking, so a pipe of that name fails here instead of waiting for a reader.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return errno == ELOOP ? "it is a link" : std::strerror(errno);
  // The reason is built before close runs, so close cannot change the errno it came from.
  auto fail = [fd](std::string why) {
    ::close(fd);
    return why;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  // Emptied here and not by O_TRUNC at open, so nothing is cut before the file type is known.
  if (::ftruncate(fd, 0) != 0) return fail(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "nothing written");
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return {};
}

}  // namespace engine
