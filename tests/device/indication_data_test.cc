/*
 * Builds status, charge and external diversion data byte by byte and compares what the decoders
 * make of it with the expected fields. StatusData and ChargeData lay out the block, Put copies
 * text or time bytes into it, and the tests pass the result to the decoder with its exact size,
 * since the size decides the form. Status decoding also takes kNow, the time expected when the
 * data carries none. The tests of refused data preset a field and check that the failed call left
 * it alone.
 */
#include "nbcapi/device/indication_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace nb {

// Readable times in failure messages.
void PrintTo(const LocalTime& t, std::ostream* os) {
  // The usual form takes 19 characters and a terminator; snprintf cuts off what would not fit if a
  // field held a very large number.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  *os << buf;
}

namespace {

using namespace std::string_literals;

using Bytes = std::vector<uint8_t>;

// Does no range check: the vector must already reach offset + bytes.size(). The length is that of
// the string object, so a literal with a zero byte inside needs the s suffix, or its conversion to
// std::string stops at that zero.
void Put(Bytes* b, size_t offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) (*b)[offset + i] = static_cast<uint8_t>(bytes[i]);
}

// The 12 seconds tell this time from a decoded one, whose seconds are expected as 0.
const LocalTime kNow{2026, 12, 18, 16, 45, 12};

// indStatus data of `size` bytes: states at 8-11, callers of `entry` bytes
// from 12, a time at `time_at` when given.
Bytes StatusData(size_t size, size_t entry, std::array<uint8_t, 4> states,
                 std::array<std::string, 4> callers) {
  // The zeros end each caller shorter than its entry. The size must cover 12 + 4 * entry bytes: 92
  // for 20-byte entries, 140 for 32-byte ones.
  Bytes b(size, 0);
  Put(&b, 0, "\x55\x55\x55\x55\x55\x55\x55\x55");  // not used
  for (size_t i = 0; i < 4; ++i) {
    b[8 + i] = states[i];
    // With 20-byte entries the callers start at 12, 32, 52 and 72; with 32-byte entries at 12, 44,
    // 76 and 108. A caller as long as its entry leaves no zero before the next one.
    Put(&b, 12 + entry * i, callers[i]);
  }
  return b;
}

// Exactly 97 and 145 bytes carry a time. 160 bytes use the 32-byte callers but take kNow, so a
// longer block must not be read as one with a time. A full 20-byte caller keeps all 20 characters,
// while a full 32-byte one loses its last, here the X.
TEST(IndicationDataTest, StatusForms) {
  struct Case {
    const char* name;
    Bytes data;
    std::array<uint8_t, 4> states;
    std::array<std::string, 4> callers;  // expected, UTF-8
    LocalTime time;
    bool from_device;
  };
  Bytes timed97 = StatusData(97, 20, {0, 2, 0, 0}, {"", "0123", "", ""});
  // The callers end at 12 + 4 * 20 = 92, so the five time bytes fill the block to 97. The year
  // byte counts from 2000.
  Put(&timed97, 92, "\x18\x05\x11\x09\x1E");  // 24, 5, 17, 9, 30
  Bytes timed145 = StatusData(145, 32, {1, 0, 0, 3}, {"0301234", "", "", "0049301234567"});
  // Month, day, hour and minute are at their highest values here and must come through unchanged.
  Put(&timed145, 140, "\x1A\x0C\x1F\x17\x3B");  // 26, 12, 31, 23, 59
  const Case cases[] = {
      {"92 bytes: 20-byte callers, current time",
       StatusData(92, 20, {0, 2, 0, 0}, {"", "0123", "", ""}), {0, 2, 0, 0},
       {"", "0123", "", ""}, kNow, false},
      {"97 bytes: the time from the indication", timed97, {0, 2, 0, 0}, {"", "0123", "", ""},
       LocalTime{2024, 5, 17, 9, 30, 0}, true},
      {"145 bytes: 32-byte callers and a time", timed145, {1, 0, 0, 3},
       {"0301234", "", "", "0049301234567"}, LocalTime{2026, 12, 31, 23, 59, 0}, true},
      {"140 bytes: 32-byte callers, current time",
       StatusData(140, 32, {4, 4, 4, 4}, {"a", "b", "c", "d"}), {4, 4, 4, 4},
       {"a", "b", "c", "d"}, kNow, false},
      {"more than 145 bytes: 32-byte callers, current time",
       StatusData(160, 32, {0, 0, 9, 0}, {"", "", "\xE4", ""}), {0, 0, 9, 0},
       {"", "", "\xC3\xA4", ""}, kNow, false},
      {"20-byte caller filling its entry is read to its end only",
       StatusData(92, 20, {1, 1, 0, 0},
                  {"01234567890123456789", "98765432109876543210", "", ""}),
       {1, 1, 0, 0}, {"01234567890123456789", "98765432109876543210", "", ""}, kNow, false},
      {"32-byte caller filling its entry gives 31 characters",
       StatusData(140, 32, {1, 0, 0, 0},
                  {"0123456789012345678901234567890X", "next", "", ""}),
       {1, 0, 0, 0}, {"0123456789012345678901234567890", "next", "", ""}, kNow, false},
  };
  for (const Case& c : cases) {
    StatusIndication s;
    // A failed decode ends the whole test, because the fields compared below would mean nothing;
    // the later cases then do not run.
    ASSERT_TRUE(DecodeStatusIndication(c.data.data(), c.data.size(), kNow, &s)) << c.name;
    EXPECT_EQ(s.state, c.states) << c.name;
    EXPECT_EQ(s.caller, c.callers) << c.name;
    EXPECT_EQ(s.time, c.time) << c.name;
    EXPECT_EQ(s.time_from_device, c.from_device) << c.name;
  }
}

TEST(IndicationDataTest, StatusTimeFieldsAreLimited) {
  Bytes d = StatusData(97, 20, {1, 0, 0, 0}, {"1", "", "", ""});
  // The s suffix keeps the zero day byte and the two bytes after it.
  Put(&d, 92, "\x05\x0D\x00\x1E\x63"s);  // month 13, day 0, hour 30, minute 99
  StatusIndication s;
  ASSERT_TRUE(DecodeStatusIndication(d.data(), d.size(), kNow, &s));
  // Each field moves to its nearest limit: 13 to 12, 0 to 1, 30 to 23, 99 to 59. The extra
  // parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(s.time, (LocalTime{2005, 12, 1, 23, 59, 0}));
}

TEST(IndicationDataTest, StatusOfNoFormIsTooShort) {
  // 91 and 93 lie beside the 92-byte form, 96 and 98 beside the 97-byte form, and 139 is one short
  // of 140.
  for (size_t size : {0, 1, 12, 91, 93, 96, 98, 120, 139}) {
    Bytes d(size, 1);
    StatusIndication s;
    s.caller[0] = "kept";
    // For size 0 the data pointer may be null, so the size has to be checked before a byte is
    // read.
    EXPECT_FALSE(DecodeStatusIndication(d.data(), d.size(), kNow, &s)) << size;
    EXPECT_EQ(s.caller[0], "kept") << size;
  }
}

// A charge report of `size` bytes: number field 20 bytes for 32, else 32.
Bytes ChargeData(size_t size, uint8_t slot, const std::string& number, uint16_t units,
                 uint16_t seconds, const std::string& start) {
  Bytes b(size, 0);
  // The sizes add up as slot 1, number 20 or 32, counters and unused bytes 6, start time 5: 32 or
  // 44 in all.
  size_t field = size == 32 ? 20 : 32;
  b[0] = slot;
  Put(&b, 1, number);
  size_t p = 1 + field;
  // Both counters are stored low byte first: 0x0102 units become 02 01.
  b[p] = static_cast<uint8_t>(units);
  b[p + 1] = static_cast<uint8_t>(units >> 8);
  b[p + 2] = static_cast<uint8_t>(seconds);
  b[p + 3] = static_cast<uint8_t>(seconds >> 8);
  b[p + 4] = 0xAB;  // not used
  b[p + 5] = 0xCD;
  // The start time lies at 27 in the short form and at 39 in the long one.
  Put(&b, p + 6, start);
  return b;
}

// From 44 bytes up the long form applies, so the 50-byte case decodes with its last six bytes
// ignored. The units 0x0102 have two different bytes, which shows a swapped byte order, and 65535
// is the most the two duration bytes can hold.
TEST(IndicationDataTest, ChargeForms) {
  struct Case {
    const char* name;
    Bytes data;
    uint32_t slot, units, duration;
    std::string number;
    LocalTime time;
  } cases[] = {
      {"32 bytes", ChargeData(32, 1, "0301234567", 0x0102, 0x1234, "\x18\x05\x11\x09\x1E"), 1,
       0x0102, 0x1234, "0301234567", LocalTime{2024, 5, 17, 9, 30, 0}},
      {"44 bytes", ChargeData(44, 3, "004930123456789", 7, 65535, "\x63\x01\x01\x00\x00"s), 3, 7,
       65535, "004930123456789", LocalTime{1999, 1, 1, 0, 0, 0}},
      {"longer than 44 bytes takes the 44-byte form",
       ChargeData(50, 0, "1", 1, 2, "\x05\x02\x1C\x17\x3B"), 0, 1, 2, "1",
       LocalTime{2005, 2, 28, 23, 59, 0}},
      {"20-byte number filling its field",
       ChargeData(32, 0, "12345678901234567890", 0, 0, "\x00\x01\x01\x00\x00"s), 0, 0, 0,
       "12345678901234567890", LocalTime{2000, 1, 1, 0, 0, 0}},
      {"32-byte number filling its field",
       ChargeData(44, 0, std::string(32, '9'), 0, 0, "\x00\x01\x01\x00\x00"s), 0, 0, 0,
       std::string(32, '9'), LocalTime{2000, 1, 1, 0, 0, 0}},
      {"month 0 is January, day 40 the 31st, hour and minute limited",
       ChargeData(32, 0, "", 0, 0, "\x14\x00\x28\x18\x3C"s), 0, 0, 0, "",
       LocalTime{2020, 1, 31, 23, 59, 0}},
      {"month 13 is December", ChargeData(32, 0, "", 0, 0, "\x14\x0D\x01\x00\x00"s), 0, 0, 0, "",
       LocalTime{2020, 12, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CChargeRecord r;
    ASSERT_TRUE(DecodeChargeIndication(c.data.data(), c.data.size(), &r)) << c.name;
    EXPECT_EQ(r.slot, c.slot) << c.name;
    EXPECT_EQ(r.units, c.units) << c.name;
    EXPECT_EQ(r.duration, c.duration) << c.name;
    EXPECT_EQ(r.number, c.number) << c.name;
    EXPECT_EQ(r.time, c.time) << c.name;
  }
}

// The listed years follow three ranges: up to 37 adds 2000, 38 to 69 gives 1970, and from 70 on
// 1900 is added, so 100 gives 2000 and 255 gives 2155.
TEST(IndicationDataTest, ChargeYearRule) {
  struct Case {
    uint8_t yy;
    int year;
  } cases[] = {{0, 2000},  {5, 2005},  {37, 2037}, {38, 1970},  {45, 1970},
               {69, 1970}, {70, 1970}, {99, 1999}, {100, 2000}, {255, 2155}};
  for (const Case& c : cases) {
    EXPECT_EQ(ChargeYear(c.yy), c.year) << int(c.yy);
    // The one-character constructor keeps year 0 as a real byte.
    std::string start = std::string(1, static_cast<char>(c.yy)) + "\x01\x01\x00\x00"s;
    Bytes d = ChargeData(32, 0, "", 0, 0, start);
    CChargeRecord r;
    ASSERT_TRUE(DecodeChargeIndication(d.data(), d.size(), &r));
    EXPECT_EQ(r.time.year, c.year) << int(c.yy);
  }
}

TEST(IndicationDataTest, ChargeOfNoFormIsTooShort) {
  // 31 and 33 lie beside the 32-byte form, and 43 is one short of the long form.
  for (size_t size : {0, 1, 31, 33, 40, 43}) {
    Bytes d(size, 1);
    CChargeRecord r;
    r.number = "kept";
    EXPECT_FALSE(DecodeChargeIndication(d.data(), d.size(), &r)) << size;
    EXPECT_EQ(r.number, "kept") << size;
  }
}

TEST(IndicationDataTest, ExternalDiversionReport) {
  // The kind is at 0, the served number from 2 and the target from 23, 21 bytes further on.
  Bytes d(48, 0);
  d[0] = 1;
  Put(&d, 2, "0301234");
  Put(&d, 23, "0171555");
  // These bytes lie behind the target field and must not show up in it.
  Put(&d, 44, "\x09\x09\x09\x09");
  ExternalDiversionRecord r;
  ASSERT_TRUE(DecodeExternalDiversionIndication(d.data(), d.size(), &r));
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.msn_served, "0301234");
  EXPECT_EQ(r.target, "0171555");
  // The fields end at byte 43: 44 bytes are enough, 43 are not.
  ASSERT_TRUE(DecodeExternalDiversionIndication(d.data(), 44, &r));
  EXPECT_EQ(r.target, "0171555");
  // Set after the successful decodes, so that both refusals below can be seen to leave the target
  // alone.
  r.target = "kept";
  EXPECT_FALSE(DecodeExternalDiversionIndication(d.data(), 43, &r));
  EXPECT_FALSE(DecodeExternalDiversionIndication(d.data(), 0, &r));
  EXPECT_EQ(r.target, "kept");
}

}  // namespace
}  // namespace nb
