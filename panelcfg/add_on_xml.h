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
};

// The largest add-on.xml read; a larger one is refused.
inline constexpr std::size_t kMostAddOnXmlBytes = 1024 * 1024;

// Reads the add-on.xml at `path`: a document whose root element is
// <SimBase.Document Type="AddOnXml">, one <AddOn.Component> per part with a
// <Category> and a <Path>. Read as UTF-8, with or without its mark; a file
// in UTF-16 or that declares another encoding is refused with a reason, as
// is one that is not well-formed.
AddOnXml read_add_on_xml(platform::FileSystem& fs, const std::string& path);

// The same, of the file's bytes.
AddOnXml parse_add_on_xml(const std::string& bytes);

}  // namespace sembrix::panelcfg
