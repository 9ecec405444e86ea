// The build a recording came from: the program's build id, the content's hash and the physics settings.
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/automation/replay.h"
#include "platform/automation/replay_checkpoints.h"
#include "platform/automation/replay_internal.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/sdk/ad_profile.h"
#include "platform/services/text.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// Takes whole eight-byte words and hands the rest to bytes: a 20-byte file makes two steps here
// and leaves four bytes. The result differs from feeding the same data to bytes, so the two are
// not interchangeable. A file that cannot be opened leaves the hash as it was.
void Hasher::file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    size_t n = static_cast<size_t>(in.gcount()), i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, buf.data() + i, 8);
      h_ = (h_ ^ w) * 1099511628211ull;
      // Multiplication carries a change only towards higher bits; the shift folds them back down,
      // so a word's top byte affects the low bits too.
      h_ ^= h_ >> 29;
    }
    bytes(buf.data() + i, n - i);
  }
}

namespace {

// Nine significant digits tell any two different floats apart.
std::string physicsSettings(Engine& e) {
  Vector3 g = Physics::gravity();
  char s[160];
  std::snprintf(s, sizeof s, "fixed %.9g max %.9g gravity %.9g %.9g %.9g", e.fixedDeltaTime,
                e.maximumDeltaTime, g.x, g.y, g.z);
  return s;
}

std::string contentHash(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // A directory is walked in no fixed order, and the hash depends on order.
  std::sort(files.begin(), files.end());
  Hasher h;
  for (const auto& f : files) {
    // The path is relative to the root, so the same content in another folder hashes alike, while
    // a renamed file does not.
    h.text(fs::relative(f, root, ec).generic_string());
    h.file(f);
  }
  return h.hex();
}

// The linker's build id of the program, which changes with its every byte; the file's hash where there is
// none.
std::string binaryId(const fs::path& executable) {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The first object reported is the program itself.
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          // Segment addresses in the headers are relative to where the program was loaded.
          const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
          const char* end = p + ph.p_memsz;
          while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const char* name = p + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to four bytes: a size of 5 takes 8, a size of 4
            // stays 4.
            const auto* desc = reinterpret_cast<const unsigned char*>(name + ((note->n_namesz + 3) & ~3u));
            // The size of 4 counts the terminator of "GNU", which memcmp compares as well.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
              std::string& hex = *static_cast<std::string*>(out);
              char b[3];
              for (unsigned k = 0; k < note->n_descsz; ++k) {
                std::snprintf(b, sizeof b, "%02x", desc[k]);
                hex += b;
              }
              // A nonzero return ends the walk over loaded objects; the one below does so when the
              // program has no such note, so a library's id is never taken.
              return 1;
            }
            p = reinterpret_cast<const char*>(desc) + ((note->n_descsz + 3) & ~3u);
          }
        }
        return 1;
      },
      &id);
  if (!id.empty()) return "build-id " + id;
  std::error_code ec;
  // The link names the running file itself; the path from the options serves only when the link
  // cannot be read.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  Hasher h;
  h.file(ec ? executable : self);
  return h.hex();
}

}  // namespace

namespace replay_detail {

// A part the recording lacks counts as different and is shown as "?". Several differences are
// joined by "; ". now must hold all four keys.
std::string buildDifference(const json& recorded, const json& now) {
  static const std::vector<std::pair<std::string, std::string>> parts = {
      {"binary", "the program differs"},
      {"content", "the content differs"},
      {"physics", "the physics settings differ"},
      {"seed", "the advert draws' seed differs"}};
  std::string out;
  for (const auto& [key, what] : parts) {
    json r = recorded.is_object() && recorded.contains(key) ? recorded[key] : json();
    if (r != now[key])
      out += (out.empty() ? "" : "; ") + what + " (recorded " +
             (r.is_null() ? "?" : text::excerpt(text::jsonLine(r), 80)) + ", this build " + now[key].dump() +
             ")";
  }
  return out;
}

}  // namespace replay_detail

// The keys are those buildDifference looks up, so a part added here is compared only once it is
// listed there too.
json Recorder::fingerprint(Runtime& rt) {
  return {{"binary", binaryId(rt.options().executable)},
          {"content", contentHash(rt.engine().assets().root())},
          {"physics", physicsSettings(rt.engine())},
          {"seed", sdk::AdProfile::kSeedBase}};
}

}  // namespace engine
