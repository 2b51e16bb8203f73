// File and folder names as Windows' own file system treats them: found
// whatever their letter case, and listed in its order. The scan and every
// lookup of a fixed or user-given name go through here, so that one tree
// lists the same on every system and a host copied from Windows works where
// names tell letter case apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The name as the folder order compares it: its code points upper-cased by
// the simple upper-case mapping of U+0000 to U+FFFF (those above stay), as
// UTF-16 code units. A byte that is not part of valid UTF-8 (a Linux name may
// hold one, a Windows name never) stands for the unit DC00 + its value.
std::u16string name_order_key(std::string_view name);

// The order in which NTFS lists a folder: the keys compared unit by unit, a
// key that is a prefix of the other first. Names with equal keys (only where
// names tell case apart) are ordered by their bytes, so the order is total.
bool comes_before(std::string_view a, std::string_view b);
// The two names are the same to Windows: their keys are equal.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// The name equals `upper_name`, an upper-case ASCII name, but for the case
// of a to z: the fixed names the scan and the readers look for ("PANEL.CFG",
// "AIRCRAFT.CFG", a settings key), compared a byte at a time, since the scan
// asks this of every name it meets.
inline bool equals_ascii_upper(std::string_view name, std::string_view upper_name) {
  if (name.size() != upper_name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != upper_name[i]) return false;
  }
  return true;
}

// Sorts a folder's entries into that order.
void sort_entries(std::vector<platform::FolderEntry>& entries);

// The entry that stands for `name`: the one named exactly so, else the first
// in the folder order whose name is the same but for letter case; nullptr
// when there is none. `accept` says which entries count.
template <typename Accept>
const platform::FolderEntry* find_entry(const std::vector<platform::FolderEntry>& entries, std::string_view name,
                                        Accept accept) {
  const platform::FolderEntry* found = nullptr;
  for (const platform::FolderEntry& entry : entries) {
    const bool exact = entry.name == name;
    if (!exact && !same_name_ignoring_case(entry.name, name)) continue;
    if (!accept(entry)) continue;
    if (exact) return &entry;
    if (found == nullptr || comes_before(entry.name, found->name)) found = &entry;
  }
  return found;
}

// A path as the user or the program wrote it, with this system's
// separators: as it is where it exists so (a file that opens, a folder that
// lists: on a system whose names ignore case, always); else with each name
// that does not exist as written replaced by the one of its folder that
// differs only in letter case (find_entry), the rest as given from the
// first name found in no case.
std::string path_in_any_case(platform::FileSystem& fs, const std::string& path);

}  // namespace sembrix::panelcfg
