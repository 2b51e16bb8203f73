/*
 * Converts strings between UTF-8 and Windows-1252, ISO-8859-1 or UTF-16, and judges whether bytes
 * are UTF-8. All UTF-8 is read with decode_utf8() and written with append_utf8(), so the checks
 * and the conversion back to Windows-1252 accept the same sequences. The conversion functions keep
 * no state, while Utf8Check and Utf8Evidence build their answer over repeated see() calls, and
 * once invalid they stay so.
 */
#include "panelcfg/format/text_encodings.h"

#include <algorithm>
#include <iterator>

namespace sembrix::panelcfg {
namespace {

// Windows-1252's characters for the bytes 128 to 159; the five it leaves
// unassigned stand for the code points of the same value.
constexpr std::uint16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t cp;
    std::size_t used;
    // Incomplete fails as well: a sequence cut off by the end of the bytes is not UTF-8. Empty
    // input never gets here and counts as UTF-8.
    if (decode_utf8(p + i, bytes.size() - i, cp, used) != Utf8Step::Done) return false;
    i += used;
  }
  return true;
}

std::string text_of(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  return utf8_of_windows_1252(bytes);
}

std::string utf8_of_windows_1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE2 would be negative and miss the range test below.
    const auto b = static_cast<unsigned char>(c);
    append_utf8(text, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return text;
}

std::string utf8_of_iso_8859_1(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) append_utf8(text, static_cast<unsigned char>(c));
  return text;
}

std::optional<std::string> utf8_of_utf16(std::string_view bytes, bool big_endian) {
  // With an even count, unit() can read the byte at `at + 1` unchecked.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string text;
  text.reserve(bytes.size());
  auto unit = [&](std::size_t at) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    std::uint32_t cp = unit(at);
    if (cp >= 0xDC00 && cp < 0xE000) return std::nullopt;
    if (cp >= 0xD800 && cp < 0xDC00) {
      if (at + 2 >= bytes.size()) return std::nullopt;
      const std::uint32_t low = unit(at + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // For the units D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    append_utf8(text, cp);
  }
  return text;
}

std::optional<std::string> windows_1252_of(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    std::size_t used;
    if (decode_utf8(p + i, text.size() - i, cp, used) != Utf8Step::Done) return std::nullopt;
    i += used;
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      bytes.push_back(static_cast<char>(cp));
      continue;
    }
    // U+20AC is found at index 0 and becomes byte 0x80; U+0081 is in the table as itself, but
    // U+0080 is not and gives nullopt.
    const std::uint16_t* high = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), cp);
    if (high == std::end(kWindows1252High)) return std::nullopt;
    bytes.push_back(static_cast<char>(0x80 + (high - std::begin(kWindows1252High))));
  }
  return bytes;
}

void Utf8Check::see(std::string_view piece) {
  if (invalid_) return;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t n = piece.size();
  std::size_t i = 0;
  // A sequence left open by the last piece, completed from this one.
  while (!open_.empty() && i < n) {
    // One byte at a time, so that open_ never holds anything beyond the sequence being completed:
    // E2 82 stays open until AC arrives.
    open_ += static_cast<char>(p[i++]);
    std::uint32_t cp;
    std::size_t used;
    const Utf8Step step = decode_utf8(reinterpret_cast<const unsigned char*>(open_.data()), open_.size(), cp, used);
    if (step == Utf8Step::Invalid) {
      invalid_ = true;
      return;
    }
    if (step == Utf8Step::Done) open_.clear();
  }
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    ascii_ = false;
    std::uint32_t cp;
    std::size_t used;
    const Utf8Step step = decode_utf8(p + i, n - i, cp, used);
    if (step == Utf8Step::Invalid) {
      invalid_ = true;
      return;
    }
    if (step == Utf8Step::Incomplete) {
      // Incomplete means the sequence runs to the end of the piece, so these few bytes are all
      // that is left. They are copied because the next call brings a different view.
      open_.assign(piece.substr(i));
      return;
    }
    i += used;
  }
}

void Utf8Evidence::see(std::string_view line) {
  if (invalid_) return;
  const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return;
  // Each line is judged alone: a sequence split between two calls counts as invalid here, unlike
  // in Utf8Check.
  if (is_utf8(line)) {
    multibyte_ = true;
  } else {
    invalid_ = true;
  }
}

}  // namespace sembrix::panelcfg
