// A Prepar3D package's add-on.xml: the parts it adds to the host, each with
// its category and its folder, read with an XML parser (pugixml).
#pragma once

#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct AddOnComponent {
  std::string category;  // as written: "SimObjects", "Scenery", "Gauges"...
  std::string path;      // as written: relative to the package folder, or a Windows path
};

struct AddOnXml {
  std::vector<AddOnComponent> components;
  // Why the file could not be read ("not well-formed XML at line 3: ..."),
  // empty when it was.
  std::string reason;
  // There is no file at the path.
  bool missing = false;
  // The file is there but could not be read at all (no regular file, a link,
  // too large, not readable), not only not understood.
  bool unreadable = false;
};

// The largest add-on.xml read; a larger one is refused.
inline constexpr std::size_t kMostAddOnXmlBytes = 1024 * 1024;

// Reads the add-on.xml at `path`, opened as a file another user may have put
// there (FileSystem::open_settings): a document whose root element is
// <SimBase.Document Type="AddOnXml">, one <AddOn.Component> per part with a
// <Category> and a <Path>. Its encoding as XML 1.0 tells it: UTF-16 by its
// byte order mark (FF FE or FE FF), UTF-8 by its mark or by default, else
// the encoding its declaration names: UTF-8 or US-ASCII, Windows-1252 or
// ISO-8859-1 (the texts decoded before they are parsed); a file that
// declares another encoding is refused with a reason, as is one that is not
// well-formed.
AddOnXml read_add_on_xml(platform::FileSystem& fs, const std::string& path);

// The same, of the file's bytes.
AddOnXml parse_add_on_xml(const std::string& bytes);

}  // namespace sembrix::panelcfg
