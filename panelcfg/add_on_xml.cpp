/*
 * Turns the bytes of a package's add-on.xml into pairs of category and path, or into a reason why
 * it cannot. read_add_on_xml gathers the file in memory up to a limit and hands it to
 * parse_add_on_xml, which checks the encoding, the form and the root element in turn. A refusal
 * returns before any component is collected, so a reason never comes with a partial list.
 */
#include "panelcfg/add_on_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <memory>

#include "panelcfg/rules.h"

namespace sembrix::panelcfg {
namespace {

std::string line_and_text(const std::string& bytes, std::ptrdiff_t offset, const char* what) {
  const auto at = bytes.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(bytes.size()));
  const long line = 1 + std::count(bytes.begin(), at, '\n');
  return "not well-formed XML at line " + std::to_string(line) + ": " + what;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

}  // namespace

AddOnXml parse_add_on_xml(const std::string& bytes) {
  AddOnXml result;
  // This must come before parsing, since the parser is told to take the bytes as UTF-8 and would
  // report a misleading syntax error.
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    result.reason = "UTF-16 text, which is not read (save it as UTF-8)";
    return result;
  }
  pugi::xml_document document;
  // Read as UTF-8 whatever the document says; the declaration is kept so
  // that an encoding it names can be refused.
  const pugi::xml_parse_result parsed = document.load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) {
    result.reason = line_and_text(bytes, parsed.offset, parsed.description());
    return result;
  }
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() != pugi::node_declaration) continue;
    // A missing attribute reads as an empty string and is accepted, because XML that names no
    // encoding is UTF-8 by default.
    const std::string encoding = node.attribute("encoding").value();
    if (!encoding.empty() && !same_ignoring_ascii_case(encoding, "UTF-8")) {
      result.reason = "declares the encoding " + encoding + ", which is not read (save it as UTF-8)";
      return result;
    }
  }
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "SimBase.Document" ||
      !same_ignoring_ascii_case(root.attribute("Type").value(), "AddOnXml")) {
    result.reason = "not a package description (its root is not <SimBase.Document Type=\"AddOnXml\">)";
    return result;
  }
  for (const pugi::xml_node& component : root.children("AddOn.Component")) {
    AddOnComponent part;
    // pugixml gives empty text for a child that is missing, so a component without a category or
    // path needs no check of its own here and is dropped below.
    part.category = std::string(trim(component.child("Category").text().get()));
    part.path = std::string(trim(component.child("Path").text().get()));
    if (!part.category.empty() && !part.path.empty()) result.components.push_back(std::move(part));
  }
  return result;
}

AddOnXml read_add_on_xml(platform::FileSystem& fs, const std::string& path) {
  std::unique_ptr<platform::ReadFile> file;
  if (platform::ErrorCode code = fs.open_read(path, file)) return {{}, fs.describe(code)};
  std::string bytes;
  char buffer[16 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (platform::ErrorCode code = file->read(buffer, sizeof buffer, got)) return {{}, fs.describe(code)};
    if (got == 0) break;
    bytes.append(buffer, got);
    // Checked after each block, so the text held never exceeds the limit by more than one buffer.
    // Exactly 1 MiB still passes.
    if (bytes.size() > kMostAddOnXmlBytes) return {{}, "more than 1 MiB, the most an add-on.xml may hold"};
  }
  return parse_add_on_xml(bytes);
}

}  // namespace sembrix::panelcfg
