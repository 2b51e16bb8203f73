// A small Windows executable's bytes, for the tests that read a version
// resource: the DOS and PE headers, one section that holds the resource
// directory, and in it a version resource with the given file version.
#pragma once

#include <cstdint>
#include <string>

namespace sembrix::testing {

struct PeFileOptions {
  std::uint16_t major = 5, minor = 3, build = 12, revision = 4;
  bool pe32_plus = true;         // PE32+ (64-bit) or PE32 optional header
  bool version_resource = true;  // a resource of type 16 (RT_VERSION), else of type 3 (an icon)
  std::uint32_t signature = 0xFEEF04BD;
  std::uint32_t section_offset = 0x400;  // where the section's bytes stand in the file
};

inline void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

inline std::string pe_file(const PeFileOptions& options = {}) {
  constexpr std::uint32_t kSectionAddress = 0x2000;
  std::string file(0x40, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  put32(file, 0x3C, 0x80);
  file.resize(0x80, '\0');
  file += std::string("PE\0\0", 4);
  const std::size_t coff = 0x84, optional = coff + 20;
  const std::uint32_t optional_size = options.pe32_plus ? 240 : 224;
  put16(file, coff, options.pe32_plus ? 0x8664 : 0x14C);
  put16(file, coff + 2, 1);  // one section
  put16(file, coff + 16, optional_size);
  put16(file, optional, options.pe32_plus ? 0x20B : 0x10B);
  const std::size_t directories = optional + (options.pe32_plus ? 112 : 96);
  put32(file, directories - 4, 16);
  put32(file, directories + 16, kSectionAddress);  // the resource directory
  put32(file, directories + 20, 0x200);
  const std::size_t section = optional + optional_size;
  file.resize(section + 40, '\0');
  file.replace(section, 8, std::string(".rsrc\0\0\0", 8));
  put32(file, section + 8, 0x200);
  put32(file, section + 12, kSectionAddress);
  put32(file, section + 16, 0x200);
  put32(file, section + 20, options.section_offset);

  // The resource tree: type, name, language, each one entry, then the data
  // entry and the VS_VERSIONINFO block.
  std::string resources(0x200, '\0');
  put16(resources, 14, 1);
  put32(resources, 16, options.version_resource ? 16 : 3);
  put32(resources, 20, 0x80000000u | 0x18);
  put16(resources, 0x18 + 14, 1);
  put32(resources, 0x18 + 16, 1);
  put32(resources, 0x18 + 20, 0x80000000u | 0x30);
  put16(resources, 0x30 + 14, 1);
  put32(resources, 0x30 + 16, 0x409);
  put32(resources, 0x30 + 20, 0x48);
  put32(resources, 0x48, kSectionAddress + 0x60);  // the data's address
  put32(resources, 0x48 + 4, 92);
  const std::size_t info = 0x60;
  put16(resources, info, 92);
  put16(resources, info + 2, 52);
  const char* key = "VS_VERSION_INFO";
  for (std::size_t i = 0; key[i] != '\0'; ++i) put16(resources, info + 6 + 2 * i, static_cast<unsigned char>(key[i]));
  const std::size_t fixed = info + 40;
  put32(resources, fixed, options.signature);
  put32(resources, fixed + 4, 0x10000);
  put32(resources, fixed + 8, std::uint32_t{options.major} << 16 | options.minor);
  put32(resources, fixed + 12, std::uint32_t{options.build} << 16 | options.revision);

  file.resize(options.section_offset, '\0');
  file += resources;
  return file;
}

}  // namespace sembrix::testing
