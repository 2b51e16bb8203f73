// Bytes as text: UTF-8 as it is, else Windows-1252; text back to
// Windows-1252 where each character has a byte there.
#include "panelcfg/format/text_encodings.h"

#include <gtest/gtest.h>

namespace sembrix::panelcfg {
namespace {

TEST(TextEncodings, BytesBecomeTextAsUtf8ElseAsWindows1252) {
  EXPECT_EQ(text_of("C\xC3\xA2mera"), "C\xC3\xA2mera");
  EXPECT_EQ(text_of("C\xE2mera"), "C\xC3\xA2mera");
  EXPECT_EQ(text_of("\x80\x81\x8D\x8F\x90\x9D\x9F\xFF"),
            "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC5\xB8\xC3\xBF");
  EXPECT_EQ(text_of("\xC0\x80"), "\xC3\x80\xE2\x82\xAC");              // an overlong form is not UTF-8
  EXPECT_EQ(text_of("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");  // nor is a surrogate
}

TEST(TextEncodings, Windows1252IsWrittenWhereEachCharacterHasAByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(windows_1252_of(text_of(one)), one) << byte;
  }
  EXPECT_EQ(windows_1252_of("a\xC3\xA2\xE2\x82\xAC\xC5\xB8"), std::optional<std::string>("a\xE2\x80\x9F"));
  EXPECT_EQ(windows_1252_of("\xE6\x97\xA5"), std::nullopt);  // 日
  EXPECT_EQ(windows_1252_of("\xC2\x80"), std::nullopt);      // U+0080: 80 is the euro sign
  EXPECT_EQ(windows_1252_of("\xE2"), std::nullopt);          // not UTF-8
}

}  // namespace
}  // namespace sembrix::panelcfg
