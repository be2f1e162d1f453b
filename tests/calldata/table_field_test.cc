#include "nbcapi/calldata/table_field.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>
#include <string>

#include "nbcapi/calldata/call_time.h"
#include "nbcapi/common/text_codec.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// Scrambling must keep the length, so the text still fits its column, and must not yield bytes
// below 32. For 65 the two texts tried are "A" and "aAz".
TEST(ScrambleTest, EveryByteValueComesBackAndIsHidden) {
  // Each value alone, and inside a text where the blank is not at the start.
  for (int b = 32; b < 256; ++b) {
    std::string alone(1, static_cast<char>(b));
    std::string inner = "a" + alone + "z";
    for (const std::string& text : {alone, inner}) {
      if (text == " ") continue;  // a lone blank is an empty text, as in any column
      std::string stored = ScrambleText(text);
      ASSERT_EQ(stored.size(), text.size()) << b;
      for (char c : stored) ASSERT_GE(static_cast<unsigned char>(c), 32) << b;
      EXPECT_EQ(UnscrambleText(stored), text) << b;
    }
  }
  EXPECT_EQ(ScrambleText(""), "");
  EXPECT_NE(ScrambleText("geheim"), "geheim");
  EXPECT_NE(ScrambleText("geheim"), "miehég");
}

// The column pads with blanks and trims them when reading, so a scrambled text that ended in a
// blank would come back shorter. Random texts of every length from 1 to 12 look for such a case.
TEST(ScrambleTest, EveryLengthUpToTheColumnSurvivesTheBlankPadding) {
  // Through a real 12-byte column: stored, padded, trimmed and read back.
  dbase::Context ctx;
  ctx.set_open_mode(dbase::OpenMode::kExclusive);
  std::string path = testing::PrivateWorld::Dir("scramble") + "/p.dbf";
  auto t = dbase::Table::Create(&ctx, path, {{"PASSWORT", 'C', 12, 0}});
  ASSERT_TRUE(t);
  CTableField f("PASSWORT", true);
  ASSERT_TRUE(f.Bind(t.get()));
  // A fixed seed gives the same texts in every run, so a failing round can be repeated.
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    size_t n = 1 + rng() % 12;
    std::string oem;
    // 32 plus 0 to 223 covers the byte values 32 to 255.
    for (size_t i = 0; i < n; ++i) oem += static_cast<char>(32 + rng() % 224);
    if (oem[0] == ' ') oem[0] = 'x';              // leading blanks do not survive
    while (oem.back() == ' ') oem.back() = 'y';  // nor do trailing ones, in any column
    // SetText takes UTF-8, so the random CP850 bytes are converted first. The UTF-8 form may be
    // longer than 12 bytes, as ü takes two there, but the column width counts CP850 bytes.
    std::string utf8 = OemToUtf8(oem);
    f.SetText(utf8);
    ASSERT_EQ(f.GetText(), utf8) << round;
  }
}

TEST(TableFieldTest, TextsAreCp850InTheFileAndUtf8Outside) {
  dbase::Context ctx;
  ctx.set_open_mode(dbase::OpenMode::kExclusive);
  std::string path = testing::PrivateWorld::Dir("field") + "/f.dbf";
  auto t = dbase::Table::Create(&ctx, path, {{"TEXT", 'C', 10, 0}, {"NUM", 'N', 6, 0}});
  ASSERT_TRUE(t);
  CTableField text("TEXT"), num("NUM"), missing("NONE");
  ASSERT_TRUE(text.Bind(t.get()));
  ASSERT_TRUE(num.Bind(t.get()));
  // Bind reports a column that does not exist, and the unbound field stays usable: it reads as
  // empty and ignores what is set.
  EXPECT_FALSE(missing.Bind(t.get()));
  EXPECT_EQ(missing.GetText(), "");
  missing.SetText("ignored");  // no field: nothing happens

  text.SetText("Müßig");
  // CP850: ü = 0x81, ß = 0xE1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t->GetField("TEXT")->Ptr()), 10),
            "M\x81\xE1ig     ");
  EXPECT_EQ(text.GetText(), "Müßig");
  text.SetText("  lead and trail  ");
  EXPECT_EQ(text.GetText(), "  lead and");  // cut to 10 bytes, then trimmed
  // In a plain column leading blanks are kept; the trailing ones cannot be told from the padding
  // and are lost.
  text.SetText("  a  ");
  EXPECT_EQ(text.GetText(), "  a");
  text.SetText("€");  // not in CP850
  EXPECT_EQ(text.GetText(), "?");

  // Numbers stand at the right edge, filled with blanks. One too large for six characters becomes
  // the nearest value that fits: 1234567 gives 999999, and -123456 gives -99999 because the sign
  // takes a place.
  struct Case {
    int32_t value;
    const char* stored;
  } cases[] = {{0, "     0"}, {42, "    42"}, {-7, "    -7"},
               {999999, "999999"}, {1234567, "999999"}, {-123456, "-99999"}};
  for (const Case& c : cases) {
    num.SetNumber(c.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->GetField("NUM")->Ptr()), 6), c.stored)
        << c.value;
  }
  num.SetNumber(-42);
  EXPECT_EQ(num.GetInt(), -42);
}

TEST(CallTimeTest, StoredDatesReadBackWithTheirRules) {
  struct Case {
    const char* name;
    const char* text;
    LocalTime expect;
  } cases[] = {
      {"day first", "03/04/2004 09/05/07", {2004, 4, 3, 9, 5, 7}},
      {"older year-first layout", "2004/03/01 14/07", {2004, 3, 1, 14, 7, 0}},
      {"14 characters", "03/04/2004 09/", {2002, 1, 1, 12, 0, 0}},
      {"empty", "", {2002, 1, 1, 12, 0, 0}},
      {"two-digit year below 38", "03/04/05   09/05/07", {2005, 4, 3, 9, 5, 7}},
      {"two-digit year from 70", "03/04/85   09/05/07", {1985, 4, 3, 9, 5, 7}},
      {"two-digit year 38 to 69", "03/04/50   09/05/07", {1970, 4, 3, 9, 5, 7}},
      {"year above 2037", "03/04/2099 09/05/07", {2037, 4, 3, 9, 5, 7}},
      {"month 13 moves the year", "03/13/2004 09/05/07", {2005, 1, 3, 9, 5, 7}},
      {"month 0 moves the year back", "03/00/2004 09/05/07", {2003, 12, 3, 9, 5, 7}},
      {"day cut to the month", "31/04/2004 09/05/07", {2004, 4, 30, 9, 5, 7}},
      {"leap February", "30/02/2004 09/05/07", {2004, 2, 29, 9, 5, 7}},
      {"plain February", "30/02/2003 09/05/07", {2003, 2, 28, 9, 5, 7}},
      {"times clamped", "03/04/2004 25/61/99", {2004, 4, 3, 23, 59, 59}},
      // No digits: every part 0; year 0 -> 2000, month 0 -> December 1999.
      {"no digits", "xx/yy/zzzz aa/bb/cc", {1999, 12, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIncomingDate(c.text), c.expect) << c.name;
  }
}

// TZ and the zoneinfo files are how Linux names a zone; Windows takes its
// zone from the system's settings.
#ifndef _WIN32
TEST(CallTimeTest, TimesInADaylightSavingGapMoveAsTheSystemMovesThem) {
  if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no tzdata";
  // Central Europe, 2004: clocks went from 02:00 to 03:00 on 28 March and
  // from 03:00 back to 02:00 on 31 October.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    const char* text;
    LocalTime expect;
  } cases[] = {
      {"28/03/2004 01/59/59", {2004, 3, 28, 1, 59, 59}},
      {"28/03/2004 02/30/00", {2004, 3, 28, 3, 30, 0}},
      {"28/03/2004 03/00/00", {2004, 3, 28, 3, 0, 0}},
      {"31/10/2004 02/30/00", {2004, 10, 31, 2, 30, 0}},
      {"15/07/2004 12/00/00", {2004, 7, 15, 12, 0, 0}},
  };
  // A fresh thread: the per-thread memory of the year's gaps starts empty.
  std::thread([&cases] {
    for (const Case& c : cases) EXPECT_EQ(ParseIncomingDate(c.text), c.expect) << c.text;
  }).join();
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif  // _WIN32

TEST(CallTimeTest, ConnectionDatesTakeThePartsAsTheyAre) {
  // The odd starting value shows that a refused text leaves the caller's time untouched.
  LocalTime t{1999, 9, 9, 9, 9, 9};
  EXPECT_FALSE(ParseChargeDate("20", &t));
  EXPECT_EQ(t, (LocalTime{1999, 9, 9, 9, 9, 9}));
  ASSERT_TRUE(ParseChargeDate("2004/03/01 14/07", &t));
  EXPECT_EQ(t, (LocalTime{2004, 3, 1, 14, 7, 0}));
  // The day-first layout is recognised as well and gives the same 1 March as the year-first text
  // above.
  ASSERT_TRUE(ParseChargeDate("01/03/2004 14/07", &t));
  EXPECT_EQ(t, (LocalTime{2004, 3, 1, 14, 7, 0}));
  EXPECT_EQ(FormatYearFirst({2004, 3, 1, 14, 7, 59}), "2004/03/01 14/07");
  EXPECT_EQ(FormatDayFirst({2004, 4, 3, 9, 5, 7}), "03/04/2004 09/05/07");
}

}  // namespace
}  // namespace nb
