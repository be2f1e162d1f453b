/*
 * Checks the conversion between UTF-8 and two single-byte code pages, Windows-1252 as ANSI and
 * CP850 as OEM. All 256 bytes of each page are decoded, compared with iconv and encoded again, so
 * both directions are covered. Further tests fix what happens to characters without a place in the
 * page, to malformed input and to text cut at a byte limit.
 */
#include "nbcapi/common/text_codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace nb {
namespace {

// Decodes one byte with glibc's iconv, an independent implementation of the
// code pages. Returns an empty string where iconv has no mapping.
std::string IconvByte(const char* charset, unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", charset);
  // The marker matches no decoded byte, so a charset that iconv lacks makes the comparison fail
  // instead of passing for an undefined byte.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inleft = 1, outleft = sizeof out;
  size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "";
  // iconv has moved outp past the last byte written, so the range is the result. Using the range
  // instead of a C string keeps byte 0, which decodes to a zero byte.
  return std::string(out, outp);
}

TEST(TextCodecTest, EveryAnsiByteMatchesWindows1252AndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = AnsiToUtf8(byte);
    std::string expected = IconvByte("CP1252", static_cast<unsigned char>(b));
    if (expected.empty()) {
      // Undefined in Windows-1252: kept as the C1 control of the same value.
      expected.clear();
      // For example, 0x81 becomes the two bytes C2 81.
      AppendUtf8(&expected, static_cast<char32_t>(b));
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
    }
    EXPECT_EQ(utf8, expected) << "byte " << b;
    EXPECT_EQ(Utf8ToAnsi(utf8), byte) << "byte " << b;
  }
}

// CP850 assigns a character to each byte, so no exception for undefined values is needed here.
TEST(TextCodecTest, EveryOemByteMatchesCp850AndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = OemToUtf8(byte);
    EXPECT_EQ(utf8, IconvByte("CP850", static_cast<unsigned char>(b))) << "byte " << b;
    EXPECT_EQ(Utf8ToOem(utf8), byte) << "byte " << b;
  }
}

TEST(TextCodecTest, UnrepresentableAndMalformedBecomeQuestionMarks) {
  // A well-formed character that the page lacks gives one question mark, even the four-byte one.
  // Malformed input is replaced piece by piece: the overlong slash C0 AF gives two, the cut-off C3
  // one.
  struct Case {
    const char* name;
    std::string utf8;
    CodePage page;
    std::string expected;
  } cases[] = {
      {"euro in ANSI", "\xE2\x82\xAC", CodePage::kAnsi, "\x80"},
      {"euro not in CP850", "\xE2\x82\xAC", CodePage::kOem, "?"},
      {"umlauts in CP850", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", CodePage::kOem, "\x84\x94\x81\xE1"},
      {"CJK", "\xE4\xB8\xAD", CodePage::kAnsi, "?"},
      {"astral", "\xF0\x9F\x98\x80", CodePage::kAnsi, "?"},
      {"lone continuation", "a\x80z", CodePage::kAnsi, "a?z"},
      {"truncated sequence", "a\xC3", CodePage::kAnsi, "a?"},
      {"overlong slash", "\xC0\xAF", CodePage::kAnsi, "??"},
      {"nul survives", std::string("a\0b", 3), CodePage::kAnsi, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8, c.page), c.expected) << c.name;
}

TEST(TextCodecTest, CutsNeverSplitACharacter) {
  std::string text = "a\xC3\xA4\xE2\x82\xAC";  // a, a-umlaut, euro: 1 + 2 + 3 bytes
  EXPECT_EQ(CutUtf8(text, 0), "");
  EXPECT_EQ(CutUtf8(text, 1), "a");
  // Two bytes would end inside the umlaut, so the cut falls back to the end of "a". In the same
  // way a limit of 5 falls inside the euro sign and leaves 3 bytes.
  EXPECT_EQ(CutUtf8(text, 2), "a");
  EXPECT_EQ(CutUtf8(text, 3), "a\xC3\xA4");
  EXPECT_EQ(CutUtf8(text, 5), "a\xC3\xA4");
  EXPECT_EQ(CutUtf8(text, 6), text);
  // Here the limit counts bytes after the conversion. The umlaut takes one byte in ANSI and fits,
  // while a cut of the UTF-8 text at 2 leaves only "a".
  EXPECT_EQ(FromUtf8Cut(text, CodePage::kAnsi, 2), "a\xE4");
}

}  // namespace
}  // namespace nb
