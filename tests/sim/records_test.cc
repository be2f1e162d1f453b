// Identification and every configuration record, over the wire.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace nb::testing {
namespace {

// Acts as the PC: sends a request or set command and compares the answer, which is 0xFF, the code
// plus 0x40, a status byte and then the data, so record bytes start at payload offset 3. The
// record tests share one table of cases with sizes, defaults, a sample record and a check of its
// meaning. A record is read, written and read back over the wire, then looked up in the
// simulator's JSON state, so both forms must agree. This text is the identification expected when
// no other was configured.
constexpr const char* kDefaultIdent =
    "$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1";

// Drops the three leading bytes, insists on the closing zero and returns what stands before the
// first zero.
std::string TextOf(const Bytes& answer) {
  // FF 49 status text 00
  std::string s(answer.begin() + 3, answer.end());
  EXPECT_FALSE(s.empty());
  EXPECT_EQ(s.back(), '\0');
  return s.substr(0, s.find('\0'));
}

// Writes no closing zero: the buffer's own zeros end the text, and a 20-character text fills its
// cell. The buffer must already reach to at + s.size(), as indexing does not grow it.
void PutText(Bytes* b, size_t at, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) (*b)[at + i] = static_cast<uint8_t>(s[i]);
}

using SimRecordsTest = SimTest;

TEST_F(SimRecordsTest, IdentifiesWithTheConfiguredText) {
  Bytes a = Ask(0x09);
  ASSERT_GE(a.size(), 4u);
  EXPECT_EQ(a[1], 0x49);
  EXPECT_EQ(a[2], 0x00);
  EXPECT_EQ(TextOf(a), kDefaultIdent);

  // Changed through the control socket; non-ASCII goes out in ANSI.
  ASSERT_EQ(sim_.Command("ident $Type: ABC$Subtype: BT2$Version: 1.0 \xC3\xA4"), "ok");
  // The two UTF-8 bytes C3 A4 have become the single ANSI byte E4.
  EXPECT_EQ(TextOf(Ask(0x09)), "$Type: ABC$Subtype: BT2$Version: 1.0 \xE4");

  // A text longer than the PC's 257-byte area is cut to 255 characters.
  ASSERT_EQ(sim_.Command("ident " + std::string(400, 'x')), "ok");
  Bytes longest = Ask(0x09);
  // The 2 leading bytes are followed by 257 more: the status, 255 characters and the closing zero.
  EXPECT_EQ(longest.size(), 2u + 257u);
  EXPECT_EQ(TextOf(longest), std::string(255, 'x'));
}

TEST_F(SimRecordsTest, IdentTextFromTheCommandLine) {
  NbSim::Options o;
  o.ident = "$Type: Merak$Subtype: SE";
  RestartSim(o);
  EXPECT_EQ(TextOf(Ask(0x09)), "$Type: Merak$Subtype: SE");
}

// One row of the shared table. The size counts the record alone, without the status byte, and the
// set code is the get code plus 0x80. The last two members are functions so that the tests which
// only need codes and sizes never build or check a record.
struct RecordCase {
  const char* name;
  uint8_t get;
  uint8_t set;
  size_t size;
  Bytes defaults;                                  // empty: not checked byte by byte
  std::function<Bytes()> make;                     // a record to write
  std::function<void(const Json&, const Bytes&)> check;  // its meaning in `state`
};

// Filler of any length, including none; with seed 3 it runs 3, 10, 17 and so on. Being different
// from the zeros and ones of the defaults, it would show if a refused command had stored it.
Bytes Pattern(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
  return b;
}

std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;
  // Four rows of three 20-byte cells make 240 bytes. The full cell is at 60 + 40 = 100, which is
  // row 1, column 2; the zero byte in the next cell must not be needed to end it.
  cases.push_back({"msn", 0x01, 0x81, 240, Bytes(240, 0),
                   [] {
                     Bytes b(240, 0);
                     PutText(&b, 0, "4711");
                     PutText(&b, 60 * 1 + 20 * 2, "12345678901234567890");  // fills the cell
                     PutText(&b, 60 * 3 + 20 * 1, "0815");
                     return b;
                   },
                   [](const Json& r, const Bytes&) {
                     const Json& t = r["MsnTable"];
                     EXPECT_EQ(t[0][0].AsString(), "4711");
                     EXPECT_EQ(t[0][1].AsString(), "");
                     EXPECT_EQ(t[1][2].AsString(), "12345678901234567890");
                     EXPECT_EQ(t[3][1].AsString(), "0815");
                   }});
  auto switches = [](const char* name, uint8_t get, uint8_t set, const char* key) {
    // The key is captured by value because the check runs after this lambda and its parameters are
    // gone. The 7 in the sample shows that a byte is kept as sent and not reduced to 0 or 1.
    return RecordCase{name, get, set, 4, Bytes{1, 1, 1, 1},
                      [] { return Bytes{0, 1, 0, 7}; },
                      [key](const Json& r, const Bytes&) {
                        EXPECT_EQ(r[key].Dump(), "[0,1,0,7]");
                      }};
  };
  cases.push_back(switches("prefereddialtone", 0x02, 0x82, "PreferedDialtones"));
  cases.push_back(switches("callwaitingtone", 0x03, 0x83, "CallWaitingTone"));
  cases.push_back(switches("ringcircuit", 0x04, 0x84, "RingCircuit"));
  // 40 cells of 20 bytes; writing the first and the last, at byte 780, checks both ends of the
  // list.
  cases.push_back({"hotdiallist", 0x05, 0x85, 800, Bytes(800, 0),
                   [] {
                     Bytes b(800, 0);
                     PutText(&b, 0, "0301234");
                     PutText(&b, 20 * 39, "0049891234");
                     return b;
                   },
                   [](const Json& r, const Bytes&) {
                     EXPECT_EQ(r["HotDialList"].size(), 40u);
                     EXPECT_EQ(r["HotDialList"][0].AsString(), "0301234");
                     EXPECT_EQ(r["HotDialList"][39].AsString(), "0049891234");
                   }});
  // Four entries of 21 bytes, each a type byte and a 20-byte number, so entry 3 starts at byte 63.
  // The JSON form splits them into two separate arrays.
  cases.push_back({"divertdata", 0x06, 0x86, 84, Bytes(84, 0),
                   [] {
                     Bytes b(84, 0);
                     b[0] = 1;
                     PutText(&b, 1, "22");
                     b[21 * 3] = 255;
                     PutText(&b, 21 * 3 + 1, "0170123");
                     return b;
                   },
                   [](const Json& r, const Bytes&) {
                     EXPECT_EQ(r["DivertType"].Dump(), "[1,0,0,255]");
                     EXPECT_EQ(r["DivertNumber"][0].AsString(), "22");
                     EXPECT_EQ(r["DivertNumber"][3].AsString(), "0170123");
                   }});
  cases.push_back({"clipclir", 0x07, 0x87, 16,
                   // CLIP on (wire 0), CLIR and COLP off (wire 1), COLR 0.
                   Bytes{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
                   [] { return Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}; },
                   [](const Json& r, const Bytes&) {
                     // The first three groups are inverted on the wire.
                     EXPECT_EQ(r["CLIP"].Dump(), "[1,1,1,1]");
                     EXPECT_EQ(r["CLIR"].Dump(), "[1,1,1,1]");
                     EXPECT_EQ(r["COLP"].Dump(), "[0,0,0,0]");
                     // The fourth group is not inverted: the ones sent are read as ones.
                     EXPECT_EQ(r["COLR"].Dump(), "[1,1,1,1]");
                   }});
  // Five groups of four bytes and two texts of 20 make 60. With no default bytes given, the byte
  // comparisons skip this record, and the factory reset test checks some of its fields by name
  // instead.
  cases.push_back({"misc", 0x0C, 0x8C, 60, {},
                   [] {
                     Bytes b(60, 0);
                     for (int i = 0; i < 20; ++i) b[i] = static_cast<uint8_t>(i % 3);
                     PutText(&b, 20, "Erster Text");
                     Bytes t2(20, 0xFF);  // what a PC that never read sends
                     std::copy(t2.begin(), t2.end(), b.begin() + 40);
                     return b;
                   },
                   [](const Json& r, const Bytes& b) {
                     for (size_t n = 0; n < 4; ++n) {
                       EXPECT_EQ(r["CallWaitingToneType"][n].AsInt(), b[n]);
                       EXPECT_EQ(r["RingSignalType"][n].AsInt(), b[4 + n]);
                       EXPECT_EQ(r["FlashType"][n].AsInt(), b[8 + n]);
                       // Any nonzero wire byte means off. Bytes 12 to 15 are 0, 1, 2, 0 here and
                       // read as 1, 0, 0, 1, while the read back over the wire still expects the
                       // 2.
                       EXPECT_EQ(r["MiscSwitch1"][n].AsInt(), b[12 + n] == 0 ? 1 : 0);
                       EXPECT_EQ(r["MiscSwitch2"][n].AsInt(), b[16 + n]);
                     }
                     EXPECT_EQ(r["Text1"].AsString(), "Erster Text");
                     std::string y_umlauts;  // 0xFF is U+00FF in ANSI
                     // Each 0xFF byte turns into two UTF-8 bytes, so the 20-byte field, which has
                     // no closing zero, becomes a 40-byte string.
                     for (int i = 0; i < 20; ++i) y_umlauts += "\xC3\xBF";
                     EXPECT_EQ(r["Text2"].AsString(), y_umlauts);
                   }});
  // Four lock bytes come first, then start hour, start minute, end hour and end minute for each
  // entry. Entry 2 therefore starts at byte 4 + 4 * 2 = 12.
  cases.push_back({"ringlock", 0x0E, 0x8E, 40, Bytes(40, 0),
                   [] {
                     Bytes b(40, 0);
                     b[2] = 1;
                     b[4 + 4 * 2] = 25;  // the device keeps what it gets
                     b[4 + 4 * 2 + 1] = 70;
                     b[4 + 4 * 2 + 2] = 6;
                     b[4 + 4 * 2 + 3] = 30;
                     return b;
                   },
                   [](const Json& r, const Bytes&) {
                     EXPECT_EQ(r["RingLock"].Dump(), "[0,0,1,0]");
                     EXPECT_EQ(r["StartHour"][2].AsInt(), 25);
                     EXPECT_EQ(r["StartMinute"][2].AsInt(), 70);
                     EXPECT_EQ(r["EndHour"][2].AsInt(), 6);
                     EXPECT_EQ(r["EndMinute"][2].AsInt(), 30);
                   }});
  return cases;
}

TEST_F(SimRecordsTest, EveryRecordReadsItsDefaultWritesAndReadsBack) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes before = Ask(c.get);
    // Checked with ASSERT because the slices below start at offset 3 and need a complete answer.
    ASSERT_EQ(before.size(), 3 + c.size);
    EXPECT_EQ(before[1], c.get + 0x40);
    EXPECT_EQ(before[2], 0) << "status";
    if (!c.defaults.empty()) {
      EXPECT_EQ(Bytes(before.begin() + 3, before.end()), c.defaults);
    }

    Bytes record = c.make();
    Bytes cnf = Ask(c.set, record);
    EXPECT_EQ(cnf, (Bytes{0xFF, static_cast<uint8_t>(c.set + 0x40), 0x00}));
    Bytes after = Ask(c.get);
    ASSERT_EQ(after.size(), 3 + c.size);
    // The same bytes must come back, even where the JSON form shows them inverted or as text.
    EXPECT_EQ(Bytes(after.begin() + 3, after.end()), record);
    c.check(sim_.State()["records"][c.name], record);
  }
}

TEST_F(SimRecordsTest, SetCommandsWithTheWrongLengthAreRefusedAndChangeNothing) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes before = Ask(c.get);
    // Nothing at all, one byte short and one too long; for a 4-byte record these are 0, 3 and 5.
    // The size_t{0} gives the list a single type, without which the loop would not compile.
    for (size_t len : {size_t{0}, c.size - 1, c.size + 1}) {
      Bytes cnf = Ask(c.set, Pattern(len, 3));
      ASSERT_EQ(cnf.size(), 3u);
      EXPECT_EQ(cnf[2], 2) << "length " << len;
    }
    // The whole answer is compared, so a change to status or length would show as well as one to
    // the record.
    EXPECT_EQ(Ask(c.get), before);
  }
}

TEST_F(SimRecordsTest, ChargeScoreHasTheCurrentMonthAndCountsCharges) {
  Bytes a = Ask(0x0B);
  ASSERT_EQ(a.size(), 2u + 227u);  // status and 226 record bytes
  EXPECT_EQ(a[2], 0);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int month = tm.tm_mon + 1;
  // Offsets count from the byte after the status (payload offset 3).
  EXPECT_EQ(a[3 + 29], month);

  // 300 does not fit in one byte, so the sums below also check the byte order.
  ASSERT_EQ(sim_.Command("charge 2 0301234 300 60"), "ok");
  Bytes b = Ask(0x0B);
  auto u32 = [&](size_t off) {
    // Each byte is widened before shifting, as a byte of 128 or more shifted by 24 would overflow
    // an int. 300 arrives as 2C 01 00 00.
    return uint32_t(b[3 + off]) | uint32_t(b[4 + off]) << 8 | uint32_t(b[5 + off]) << 16 |
           uint32_t(b[6 + off]) << 24;
  };
  EXPECT_EQ(u32(12 + 4 * 2), 300u);
  // The monthly sums start at offset 30 with twelve per extension. For extension 2 in May this is
  // 30 + 4 * (24 + 4) = 142.
  EXPECT_EQ(u32(30 + 4 * (12 * 2 + (month - 1))), 300u);
  EXPECT_EQ(u32(12 + 4 * 1), 0u);
  Json score = sim_.State()["records"]["chargescore"];
  EXPECT_EQ(score["Total"].Dump(), "[0,0,300,0]");
  EXPECT_EQ(score["CurrentMonth"].AsInt(), month);
}

TEST_F(SimRecordsTest, FactoryResetRestoresEveryRecordAndSaveIsCounted) {
  // Every record is first moved off its default, otherwise a reset that did nothing would pass.
  for (const RecordCase& c : Cases()) ASSERT_EQ(Ask(c.set, c.make())[2], 0) << c.name;
  // A diversion has its kind in byte 0, the MSN from byte 2 and the target from byte 23.
  Bytes div(44, 0);
  PutText(&div, 2, "5551001");
  PutText(&div, 23, "0170999");
  ASSERT_EQ(Ask(0x88, div)[2], 0);

  // Mode 1 saves and mode 2 resets; both share one command code, so the counters tell which of
  // them was carried out.
  EXPECT_EQ(Ask(0x89, {1}), (Bytes{0xFF, 0xC9, 0x00}));
  EXPECT_EQ(Counters()["saves"].AsInt(), 1);
  EXPECT_EQ(Ask(0x89, {2}), (Bytes{0xFF, 0xC9, 0x00}));
  EXPECT_EQ(Counters()["factory_resets"].AsInt(), 1);
  for (const RecordCase& c : Cases()) {
    if (c.defaults.empty()) continue;
    Bytes a = Ask(c.get);
    EXPECT_EQ(Bytes(a.begin() + 3, a.end()), c.defaults) << c.name;
  }
  Json misc = sim_.State()["records"]["misc"];
  EXPECT_EQ(misc["RingSignalType"].Dump(), "[1,1,1,1]");
  EXPECT_EQ(misc["MiscSwitch1"].Dump(), "[0,0,0,0]");
  EXPECT_EQ(misc["MiscSwitch2"].Dump(), "[1,1,1,1]");
  // The diversions are not in the shared table and have to be checked on their own.
  EXPECT_EQ(sim_.State()["records"]["externaldiversion"].size(), 0u);
  // Any other mode byte is refused.
  EXPECT_EQ(Ask(0x89, {3})[2], 2);
}

TEST_F(SimRecordsTest, RecordsPersistInTheStateFile) {
  NbSim::Options o;
  o.state_file = sim_.Dir() + "/state.json";
  RestartSim(o);
  Bytes msn(240, 0);
  // Byte 20 is the second cell of the first row. The empty cell before it must survive the file
  // too.
  PutText(&msn, 20, "98765");
  ASSERT_EQ(Ask(0x81, msn)[2], 0);
  ASSERT_EQ(Ask(0x87, Bytes{1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 9})[2], 0);
  // Starting again with the same options makes the new run read what the previous one left in the
  // file.
  RestartSim(o);
  Bytes back = Ask(0x01);
  EXPECT_EQ(Bytes(back.begin() + 3, back.end()), msn);
  Json clip = sim_.State()["records"]["clipclir"];
  EXPECT_EQ(clip["CLIP"].Dump(), "[0,1,0,1]");
  EXPECT_EQ(clip["COLR"].Dump(), "[0,0,0,9]");
}

TEST_F(SimRecordsTest, CommandsOutsideTheTableGetNotSupported) {
  struct Case {
    const char* name;
    uint8_t code;
    Bytes data;
    Bytes answer;
  };
  // A code that is not supported gets status 0xFF, while a known command with a bad length gets 2.
  // Dial answers carry two status bytes, and the second one tells the result.
  const Case cases[] = {
      {"unknown request", 0x20, {}, {0xFF, 0x60, 0xFF}},
      {"unknown set command", 0x8F, {1}, {0xFF, 0xCF, 0xFF}},
      {"indication from the PC", 0xA0, {0}, {0xFF, 0xE0, 0xFF}},
      {"check code", 0x0A, {}, {0xFF, 0x4A, 0x00}},
      {"ISDN misc", 0x0D, {}, {0xFF, 0x4D, 0, 0, 0, 0, 0}},
      {"test tone (no sender, accepted)", 0x8A, {1}, {0xFF, 0xCA, 0x00}},
      {"dial", 0x80, Bytes{2, '0', '1', '2', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0xFF, 0xC0, 0x00, 0x00}},
      {"hang up", 0x80, {2}, {0xFF, 0xC0, 0x00, 0x00}},
      {"dial with a bad length", 0x80, {2, '1'}, {0xFF, 0xC0, 0x00, 0x02}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.code, c.data), c.answer) << c.name;
  Json dials = sim_.State()["dials"];
  // Three dial commands were sent but only two are logged: the one with the bad length leaves no
  // entry. Extension 2 alone, without a number field, is logged as a hang-up.
  ASSERT_EQ(dials.size(), 2u);
  EXPECT_EQ(dials[0].Dump(), R"({"extension":2,"number":"0123"})");
  EXPECT_EQ(dials[1].Dump(), R"({"extension":2,"hangup":true})");
}

}  // namespace
}  // namespace nb::testing
