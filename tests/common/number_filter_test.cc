/*
 * Checks FilterNumber, which reduces a phone number to the characters its mode accepts and can
 * turn "+" into a dialling prefix. One test compares whole numbers with expected results, the
 * other sends single bytes through modes 0 to 4 and compares them with rules written out in the
 * loop.
 */
#include "nbcapi/common/number_filter.h"

#include <gtest/gtest.h>

namespace nb {
namespace {

// Modes 2 and 3 differ on a later "+". From "+49*+1" mode 2 replaces both and gives "0049001",
// while mode 3 drops the second one and keeps the star, giving "0049*1".
TEST(NumberFilterTest, EachModeKeepsItsCharacters) {
  const char* kSample = "+49 (30) 123-45#";
  struct Case {
    const char* text;
    int mode;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {kSample, 0, "", "493012345"},
      {kSample, 1, "", "493012345#"},
      {kSample, 2, "", "00493012345"},
      {kSample, 3, "", "00493012345#"},
      {kSample, 4, "", "+493012345"},
      {"+49*+1", 3, "", "0049*1"},
      {"+49*+1", 2, "", "0049001"},
      {"+49*+1", 4, "", "+49+1"},
      {"*31#", 0, "", "31"},
      {"*31#", 1, "", "31#"},
      {"*31#", 3, "", "*31#"},
      // The settings' prefix replaces "00" where it is set.
      {kSample, 2, "011", "011493012345"},
      {"+1 +2", 2, "011", "01110112"},
      {"+1 +2", 3, "011", "01112"},
      // Unknown modes keep nothing.
      {kSample, 5, "", ""},
      {kSample, 7, "", ""},
      {kSample, -1, "", ""},
      // Only ASCII digits count: fullwidth and Arabic-Indic digits are dropped.
      {"0\xEF\xBC\x91" "2\xD9\xA3", 0, "", "02"},
      {"", 2, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterNumber(c.text, c.mode, c.prefix), c.expected)
        << "'" << c.text << "' mode " << c.mode << " prefix '" << c.prefix << "'";
  }
}

TEST(NumberFilterTest, EveryByteIsKeptOnlyWhereItsModeAcceptsIt) {
  // Checks each single byte against the mode table written out independently.
  for (int mode = 0; mode <= 4; ++mode) {
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      std::string expected;
      bool digit = c >= '0' && c <= '9';
      if (digit && mode <= 4) expected = std::string(1, c);
      if (c == '#' && (mode == 1 || mode == 3)) expected = "#";
      if (c == '*' && mode == 3) expected = "*";
      // A single "+" is at the start, so modes 2 and 3 agree here.
      if (c == '+') expected = mode == 4 ? "+" : (mode == 2 || mode == 3) ? "00" : "";
      EXPECT_EQ(FilterNumber(std::string(1, c), mode), expected) << "mode " << mode << " byte " << b;
    }
  }
}

}  // namespace
}  // namespace nb
