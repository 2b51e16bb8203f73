/*
 * Turns a package description into a list of category and path pairs, or into a reason why there
 * is none. read_add_on_xml gathers the file in memory up to a limit and hands the bytes to
 * parse_add_on_xml, which settles the encoding, parses the text as UTF-8 and picks the components
 * below the root. Failures travel in the returned struct: a failed parse fills reason alone, while
 * a failed read also sets missing or unreadable.
 */
#include "panelcfg/host/add_on_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <optional>

#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

std::string line_and_text(const std::string& bytes, std::ptrdiff_t offset, const char* what) {
  const auto at = bytes.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(bytes.size()));
  const long line = 1 + std::count(bytes.begin(), at, '\n');
  return "not well-formed XML at line " + std::to_string(line) + ": " + what;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

}  // namespace

namespace {

enum class Declared { Utf8, Windows1252, Iso88591, Other };

// What an encoding's name in the declaration stands for (the names IANA
// registers for them, in any case).
Declared declared(const std::string& name) {
  const std::string key = upper(name);
  // An empty name means no declaration or one without an encoding, for which XML takes UTF-8.
  // ASCII needs no decoding, being a subset of UTF-8.
  if (key.empty() || key == "UTF-8" || key == "UTF8" || key == "US-ASCII" || key == "ASCII") return Declared::Utf8;
  if (key == "WINDOWS-1252" || key == "CP1252" || key == "X-CP1252") return Declared::Windows1252;
  if (key == "ISO-8859-1" || key == "ISO8859-1" || key == "ISO_8859-1" || key == "LATIN1" || key == "L1" ||
      key == "IBM819" || key == "CP819")
    return Declared::Iso88591;
  return Declared::Other;
}

}  // namespace

AddOnXml parse_add_on_xml(const std::string& bytes) {
  AddOnXml result;
  // UTF-16, told by its byte order mark as XML 1.0 requires of it, is read
  // as its UTF-8, whatever its declaration says.
  std::string text;
  const bool utf16 =
      bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (utf16) {
    // The two bytes of the mark are left out of the text; a first byte of FE means big-endian.
    std::optional<std::string> decoded = utf8_of_utf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
    if (!decoded) {
      result.reason = "begins with a UTF-16 byte order mark but is not UTF-16 text";
      return result;
    }
    text = std::move(*decoded);
  }
  const std::string& source = utf16 ? text : bytes;
  pugi::xml_document document;
  // Parsed as UTF-8 first, the declaration kept so that the encoding it
  // names can be read; bytes of a single-byte encoding are decoded and
  // parsed again.
  pugi::xml_parse_result parsed = document.load_buffer(
      source.data(), source.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  // Text in a single-byte code page gets past this first parse too, since pugixml does not
  // validate UTF-8 sequences and the markup itself is ASCII.
  if (!parsed) {
    result.reason = line_and_text(source, parsed.offset, parsed.description());
    return result;
  }
  std::string encoding;
  for (const pugi::xml_node& node : document.children()) {
    // A missing attribute gives an empty string here, which declared() takes as UTF-8.
    if (node.type() == pugi::node_declaration) encoding = node.attribute("encoding").value();
  }
  const Declared kind = utf16 || bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark ? Declared::Utf8 : declared(encoding);
  if (kind == Declared::Other) {
    result.reason = "declares the encoding " + encoding + ", which is not read (save it as UTF-8)";
    return result;
  }
  if (kind == Declared::Windows1252 || kind == Declared::Iso88591) {
    // Decoding starts again from the raw bytes, and the second load replaces the first tree, whose
    // strings held undecoded text.
    text = kind == Declared::Windows1252 ? utf8_of_windows_1252(bytes) : utf8_of_iso_8859_1(bytes);
    parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                                  pugi::encoding_utf8);
    if (!parsed) {
      result.reason = line_and_text(text, parsed.offset, parsed.description());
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
    part.category = std::string(trim(component.child("Category").text().get()));
    part.path = std::string(trim(component.child("Path").text().get()));
    // A missing child reads as an empty string, so a component lacking either value is left out
    // without a reason.
    if (!part.category.empty() && !part.path.empty()) result.components.push_back(std::move(part));
  }
  return result;
}

AddOnXml read_add_on_xml(platform::FileSystem& fs, const std::string& path) {
  AddOnXml failed;
  auto fail = [&](platform::ErrorCode code) {
    failed.reason = fs.describe(code);
    failed.missing = fs.is_not_found(code);
    // Every error code but "not found" counts as a file that is there and cannot be read.
    failed.unreadable = !failed.missing;
    return failed;
  };
  std::unique_ptr<platform::ReadFile> file;
  if (platform::ErrorCode code = fs.open_settings(path, file)) return fail(code);
  std::string bytes;
  char buffer[16 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (platform::ErrorCode code = file->read(buffer, sizeof buffer, got)) return fail(code);
    if (got == 0) break;
    bytes.append(buffer, got);
    // Tested after each append, so the text outgrows the limit by one buffer at most; a file of
    // exactly the limit passes.
    if (bytes.size() > kMostAddOnXmlBytes) {
      failed.reason = "more than 1 MiB, the most an add-on.xml may hold";
      failed.unreadable = true;
      return failed;
    }
  }
  return parse_add_on_xml(bytes);
}

}  // namespace sembrix::panelcfg
