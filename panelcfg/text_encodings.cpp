#include "panelcfg/text_encodings.h"

#include <algorithm>
#include <iterator>

namespace sembrix::panelcfg {
namespace {

// Windows-1252's characters for the bytes 128 to 159; the five it leaves
// unassigned stand for the code points of the same value.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t cp;
    std::size_t used;
    if (decode_utf8(p + i, bytes.size() - i, cp, used) != Utf8Step::Done) return false;
    i += used;
  }
  return true;
}

std::string text_of(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    append_utf8(text, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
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
  if (is_utf8(line)) {
    multibyte_ = true;
  } else {
    invalid_ = true;
  }
}

}  // namespace sembrix::panelcfg
