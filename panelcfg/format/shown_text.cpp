#include "panelcfg/format/shown_text.h"

#include "panelcfg/format/text_encodings.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {
namespace {

void append_octal(std::string& shown, unsigned char byte) {
  shown += '\\';
  shown += static_cast<char>('0' + (byte >> 6));
  shown += static_cast<char>('0' + ((byte >> 3) & 7));
  shown += static_cast<char>('0' + (byte & 7));
}

void append_control(std::string& shown, unsigned char byte) {
  constexpr const char* kLetters = "abtnvfr";  // bytes 7 to 13
  if (byte >= 7 && byte <= 13) {
    shown += '\\';
    shown += kLetters[byte - 7];
  } else {
    append_octal(shown, byte);
  }
}

// The length a UTF-8 sequence has by its first byte; 0 for a byte that
// cannot begin one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 0;
}

// The bidirectional formatting characters, as UTF-8: the marks U+200E,
// U+200F and U+061C, the embeddings and overrides U+202A to U+202E, and the
// isolates U+2066 to U+2069.
bool is_bidirectional_control(std::string_view sequence) {
  if (sequence == "\xD8\x9C") return true;  // U+061C
  if (sequence.size() != 3 || static_cast<unsigned char>(sequence[0]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(sequence[1]), third = static_cast<unsigned char>(sequence[2]);
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

}  // namespace

std::string shown_name(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        append_control(shown, byte);
      } else if (byte == '\\' && platform::kPathSeparator != '\\') {
        shown += "\\\\";
      } else {
        shown += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = sequence_length(byte);
    if (length < 2 || length > bytes.size() - i || !is_utf8(bytes.substr(i, length))) {
      append_octal(shown, byte);
      ++i;
      continue;
    }
    // U+0080-U+009F: C1 controls, which some terminals obey as ESC sequences;
    // the bidirectional controls, which make what follows them show in
    // another order than it is written, so that one name reads as another.
    const bool control = (byte == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) ||
                         is_bidirectional_control(bytes.substr(i, length));
    for (std::size_t k = 0; k < length; ++k) {
      if (control) {
        append_octal(shown, static_cast<unsigned char>(bytes[i + k]));
      } else {
        shown += bytes[i + k];
      }
    }
    i += length;
  }
  return shown;
}

std::string shown_in_window(std::string_view bytes) {
  // Each piece between backslashes is shown as shown_name shows it; the
  // backslashes between them stay as they are.
  std::string shown;
  for (std::size_t start = 0;;) {
    const std::size_t cut = bytes.find('\\', start);
    shown += shown_name(bytes.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return shown;
    shown += '\\';
    start = cut + 1;
  }
}

}  // namespace sembrix::panelcfg
