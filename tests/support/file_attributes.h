// The attributes of a file that tests set and that POSIX and Windows spell
// differently. Paths are UTF-8.
#pragma once

#include <string>

namespace sembrix::testing {

// Takes the write permission away (on Windows: sets the read-only
// attribute), or gives it back to the owner.
void set_read_only(const std::string& path, bool read_only = true);

#if defined(_WIN32)
// Gives a file or folder the hidden or the system attribute, which the scan
// passes over on Windows.
enum class Attribute { Hidden, System };
void set_attribute(const std::string& path, Attribute attribute);
#endif

}  // namespace sembrix::testing
