/*
 * Escapes text in one pass, byte by byte, so multibyte UTF-8 sequences are copied through
 * unchanged.
 */
#include "cli/json.h"

namespace sembrix::cli {

std::string json_string(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\b': json += "\\b"; break;
      case '\f': json += "\\f"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr const char* kHex = "0123456789abcdef";
          json += "\\u00";
          json += kHex[static_cast<unsigned char>(c) >> 4];
          json += kHex[c & 0xF];
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

}  // namespace sembrix::cli
