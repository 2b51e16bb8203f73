/*
 * Builds small executables in memory, writes each to a temporary folder and checks which major
 * version the reader takes from it. One table runs well-formed, altered and truncated bytes
 * through the same helper, and a second test covers paths that yield no bytes.
 */
#include "panelcfg/host/exe_version.h"

#include <gtest/gtest.h>

#include "tests/support/pe_file.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using testing::pe_file;
using testing::PeFileOptions;

std::optional<int> version_of(const std::string& bytes) {
  testing::TempDir dir;
  dir.write("Prepar3D.exe", bytes);
  return executable_major_version(platform::native_file_system(), dir.at("Prepar3D.exe"));
}

TEST(ExecutableVersion, ReadsTheMajorFileVersionOrNothing) {
  PeFileOptions v4;
  v4.major = 4;
  v4.minor = 5;
  PeFileOptions pe32 = v4;
  pe32.pe32_plus = false;
  // The section starts at byte 204800, past the 65536-byte header block, so the reader must skip
  // forward to it and can take no resource bytes from that block.
  PeFileOptions far_section;  // the resources well past the first 64 KiB
  far_section.section_offset = 200 * 1024;
  far_section.major = 6;
  PeFileOptions no_version;
  no_version.version_resource = false;
  PeFileOptions bad_signature;
  // Differs from 0xFEEF04BD, so the lookup gets through the resource directories and stops at the
  // signature check.
  bad_signature.signature = 0x12345678;
  const std::string good = pe_file();
  std::string bad_pe = good;
  bad_pe[0x81] = 'X';

  const struct {
    const char* what;
    std::string bytes;
    std::optional<int> major;
  } cases[] = {
      {"PE32+", good, 5},
      {"version 4", pe_file(v4), 4},
      {"PE32", pe_file(pe32), 4},
      {"resources far into the file", pe_file(far_section), 6},
      {"no version resource", pe_file(no_version), std::nullopt},
      {"no fixed file information", pe_file(bad_signature), std::nullopt},
      {"cut in its resources", good.substr(0, good.size() - 0x180), std::nullopt},
      {"cut in its headers", good.substr(0, 0x90), std::nullopt},
      {"no PE header", bad_pe, std::nullopt},
      {"not an executable", "@echo off\r\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(version_of(c.bytes), c.major) << c.what;
}

TEST(ExecutableVersion, NoFileHasNoVersion) {
  testing::TempDir dir;
  EXPECT_EQ(executable_major_version(platform::native_file_system(), dir.at("Prepar3D.exe")), std::nullopt);
  // A folder gives nullopt whether opening it fails or reading it does, since no bytes is fewer
  // than the 64 a header needs.
  EXPECT_EQ(executable_major_version(platform::native_file_system(), dir.path()), std::nullopt);
}

}  // namespace
}  // namespace sembrix::panelcfg
