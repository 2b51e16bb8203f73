#include "panelcfg/host/exe_version.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace sembrix::panelcfg {
namespace {

constexpr std::size_t kHeaderBytes = 64 * 1024;
constexpr std::uint32_t kMostResourceBytes = 32u * 1024 * 1024;
constexpr std::uint32_t kVersionResourceType = 16;  // RT_VERSION
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;

// Little-endian numbers at an offset of a byte block, nullopt past its end.
struct Bytes {
  std::string_view data;
  std::optional<std::uint32_t> u16(std::uint64_t at) const {
    if (at + 2 > data.size()) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1])
                                                                                 << 8);
  }
  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    const auto low = u16(at), high = u16(at + 2);
    if (!low || !high) return std::nullopt;
    return *low | *high << 16;
  }
};

// Reads the file front to back: the start, then a later range of it.
class SequentialFile {
 public:
  SequentialFile(platform::FileSystem& fs, const std::string& path) {
    if (fs.open_read(path, file_) != 0) file_.reset();
  }
  bool open() const { return file_ != nullptr; }
  // The `size` bytes from `from` on, which must not lie before what was read
  // already; fewer where the file ends first.
  std::string read(std::uint64_t from, std::uint64_t size) {
    std::string bytes;
    char buffer[64 * 1024];
    while (file_ && at_ < from + size) {
      std::size_t got = 0;
      if (file_->read(buffer, sizeof buffer, got) != 0 || got == 0) break;
      const std::uint64_t start = at_, end = at_ + got;
      at_ = end;
      if (end <= from) continue;
      const std::uint64_t take_from = std::max(start, from), take_to = std::min(end, from + size);
      if (take_to > take_from) bytes.append(buffer + (take_from - start), take_to - take_from);
    }
    return bytes;
  }

 private:
  std::unique_ptr<platform::ReadFile> file_;
  std::uint64_t at_ = 0;
};

// The offset of the first entry of a resource directory at `dir` whose id is
// `id` (any entry where `id` is nullopt), with its high bit (a
// subdirectory) kept.
std::optional<std::uint32_t> directory_entry(const Bytes& section, std::uint32_t dir, std::optional<std::uint32_t> id) {
  const auto named = section.u16(dir + 12), ids = section.u16(dir + 14);
  if (!named || !ids) return std::nullopt;
  for (std::uint32_t i = 0; i < *named + *ids; ++i) {
    const std::uint64_t entry = dir + 16 + 8ull * i;
    const auto name = section.u32(entry), offset = section.u32(entry + 4);
    if (!name || !offset) return std::nullopt;
    const bool is_id = (*name & 0x80000000u) == 0;
    if (!id || (is_id && *name == *id)) return offset;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> executable_major_version(platform::FileSystem& fs, const std::string& path) {
  SequentialFile file(fs, path);
  if (!file.open()) return std::nullopt;
  const std::string header_bytes = file.read(0, kHeaderBytes);
  const Bytes header{header_bytes};
  if (header_bytes.size() < 64 || header_bytes.compare(0, 2, "MZ") != 0) return std::nullopt;
  const auto pe = header.u32(0x3C);
  if (!pe || header_bytes.compare(*pe, 4, std::string_view("PE\0\0", 4)) != 0) return std::nullopt;
  const std::uint64_t coff = *pe + 4, optional = coff + 20;
  const auto sections = header.u16(coff + 2), optional_size = header.u16(coff + 16), magic = header.u16(optional);
  if (!sections || !optional_size || !magic) return std::nullopt;
  // The data directories follow the optional header's fixed part, whose
  // size depends on the format: PE32 (0x10B) or PE32+ (0x20B).
  const std::uint64_t directories = optional + (*magic == 0x20B ? 112 : 96);
  const auto directory_count = header.u32(directories - 4);
  if (!directory_count || *directory_count < 3) return std::nullopt;
  const auto resource_rva = header.u32(directories + 16);
  if (!resource_rva || *resource_rva == 0) return std::nullopt;

  // The section that holds the resource directory.
  const std::uint64_t table = optional + *optional_size;
  for (std::uint32_t i = 0; i < *sections; ++i) {
    const std::uint64_t at = table + 40ull * i;
    const auto virtual_size = header.u32(at + 8), address = header.u32(at + 12), raw_size = header.u32(at + 16),
               raw_at = header.u32(at + 20);
    if (!virtual_size || !address || !raw_size || !raw_at) return std::nullopt;
    const std::uint32_t extent = std::max(*virtual_size, *raw_size);
    if (*resource_rva < *address || *resource_rva - *address >= extent) continue;
    if (*raw_size > kMostResourceBytes) return std::nullopt;
    // The section's bytes: those the header block already holds, the rest
    // read on from there.
    const std::uint64_t end = std::uint64_t{*raw_at} + *raw_size;
    std::string section_bytes = *raw_at < header_bytes.size() ? header_bytes.substr(*raw_at, *raw_size) : std::string();
    const std::uint64_t held_to = *raw_at + section_bytes.size();
    if (end > held_to) section_bytes += file.read(std::max<std::uint64_t>(held_to, header_bytes.size()), end - held_to);
    const Bytes section{section_bytes};
    const std::uint32_t root = *resource_rva - *address;
    // Three levels: the type, the resource's name, its language.
    auto type = directory_entry(section, root, kVersionResourceType);
    if (!type || (*type & 0x80000000u) == 0) return std::nullopt;
    auto name = directory_entry(section, *type & 0x7FFFFFFFu, std::nullopt);
    if (!name || (*name & 0x80000000u) == 0) return std::nullopt;
    auto language = directory_entry(section, *name & 0x7FFFFFFFu, std::nullopt);
    if (!language || (*language & 0x80000000u) != 0) return std::nullopt;
    const auto data_rva = section.u32(*language);
    if (!data_rva || *data_rva < *address) return std::nullopt;
    // VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16 with
    // its terminator, padding to four bytes, then VS_FIXEDFILEINFO.
    const std::uint64_t info = *data_rva - *address;
    const std::uint64_t fixed = (info + 6 + 32 + 3) & ~std::uint64_t{3};
    const auto signature = section.u32(fixed), file_version_ms = section.u32(fixed + 8);
    if (!signature || *signature != kFixedInfoSignature || !file_version_ms) return std::nullopt;
    return static_cast<int>(*file_version_ms >> 16);
  }
  return std::nullopt;
}

}  // namespace sembrix::panelcfg
