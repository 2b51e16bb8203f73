#include "platform/toolkit/shorten_path.h"

#include <gtest/gtest.h>

#include <string>

namespace sembrix::toolkit {
namespace {

// One unit a character (not a byte): what a fixed-pitch font gives.
int characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(ShortenPath, KeepsTheFileNameAndAsMuchOfTheFolderAsFits) {
  struct Case {
    const char* what;
    std::string path;
    int room;
    std::string expected;
  };
  const Case cases[] = {
      {"fits whole", "/home/pilot/window.cfg", 22, "/home/pilot/window.cfg"},
      {"one too many", "/home/pilot/window.cfg", 21, "/home/p.../window.cfg"},
      {"the folder's start", "/home/user/aircraft/window.cfg", 20, "/home/.../window.cfg"},
      {"no room for the folder", "/home/user/aircraft/window.cfg", 14, ".../window.cfg"},
      {"backslashes", "C:\\Program Files\\Host\\tivak.cfg", 20, "C:\\Prog...\\tivak.cfg"},
      {"the last of either separator", "C:\\hosts\\one/tivak.cfg", 17, "C:\\h.../tivak.cfg"},
      // Where the file name itself does not fit, the whole path is shortened
      // in the middle, its start and its end kept.
      {"a file name too long", "/d/abcdefghijklmnopqrstuvwxyz.cfg", 11, "/d/a....cfg"},
      {"no folder", "averyveryverylongname.cfg", 10, "aver...cfg"},
      {"a separator only in front", "/averyveryverylongname.cfg", 10, "/ave...cfg"},
      {"room for the dots alone", "/d/abcdefgh.cfg", 3, "..."},
  };
  for (const Case& c : cases) {
    const std::string got = shorten_path(c.path, c.room, characters);
    EXPECT_EQ(got, c.expected) << c.what;
    if (c.room >= 3) {
      EXPECT_LE(characters(got), c.room) << c.what;
    }
  }
}

TEST(ShortenPath, MeasuresWhatItShowsNotTheNumberOfCharacters) {
  // W is three units wide, every other character one.
  auto width = [](const std::string& text) {
    int units = 0;
    for (char c : text) units += c == 'W' ? 3 : 1;
    return units;
  };
  // "/WWWW/aaaa/..." : the dots and "/x.cfg" take 9; "/WW" 7 more fills 16,
  // where counting characters would keep "/WWWW/a".
  EXPECT_EQ(shorten_path("/WWWW/aaaa/x.cfg", 16, width), "/WW.../x.cfg");
  EXPECT_EQ(shorten_path("/aaaa/aaaaaa/x.cfg", 16, width), "/aaaa/a.../x.cfg");
}

TEST(ShortenPath, NeverCutsInsideACharacter) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  const std::string path = "/" + e + e + e + e + e + e + "/" + e + "t" + e + ".cfg";
  for (int room = 3; room <= characters(path); ++room) {
    SCOPED_TRACE(room);
    const std::string got = shorten_path(path, room, characters);
    EXPECT_LE(characters(got), room);
    // Every é is whole: its lead byte is followed by its second byte.
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] == '\xC3') {
        ASSERT_LT(i + 1, got.size());
        EXPECT_EQ(got[i + 1], '\xA9');
      }
      if (got[i] == '\xA9') {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(got[i - 1], '\xC3');
      }
    }
  }
  EXPECT_EQ(shorten_path(path, 14, characters), "/" + e + e + ".../" + e + "t" + e + ".cfg");
}

// A tooltip's whole path in lines no wider than the room: broken after a
// separator, a name too wide for any line cut between its characters, and
// nothing lost or added but the line breaks.
TEST(WrapPath, BreaksAfterSeparatorsWithinTheRoom) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  const struct {
    const char* what;
    std::string path;
    int room;
    std::string expected;
  } cases[] = {
      {"fits", "/home/pilot/tivak.cfg", 21, "/home/pilot/tivak.cfg"},
      {"after a separator", "/home/pilot/tivak.cfg", 12, "/home/pilot/\ntivak.cfg"},
      {"several lines", "C:\\Users\\pilot\\Documents\\tivak.cfg", 10, "C:\\Users\\\npilot\\\nDocuments\\\ntivak.cfg"},
      {"a name wider than the room", "/a/bcdefghij/k", 4, "/a/\nbcde\nfghi\nj/k"},
      {"never inside a character", "/" + e + e + e + e + "/x", 3, "/\n" + e + e + e + "\n" + e + "/x"},
  };
  for (const auto& c : cases) {
    const std::string got = wrap_path(c.path, c.room, characters);
    EXPECT_EQ(got, c.expected) << c.what;
    std::string joined;
    std::size_t start = 0;
    for (std::size_t cut; (cut = got.find('\n', start)) != std::string::npos; start = cut + 1) {
      EXPECT_LE(characters(got.substr(start, cut - start)), c.room) << c.what;
      joined += got.substr(start, cut - start);
    }
    EXPECT_LE(characters(got.substr(start)), c.room) << c.what;
    EXPECT_EQ(joined + got.substr(start), c.path) << c.what;
  }
}

}  // namespace
}  // namespace sembrix::toolkit
