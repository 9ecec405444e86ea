#pragma once
// Writing a file a player or a script named, so that exactly that file is written.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `file`, creating it (0644 less the umask) or replacing its content. A link at the last
// step of the path is not followed and anything but a regular file is refused, so nothing but the named
// file changes. Returns an empty text, or what failed.
std::string writeNamedFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace engine
