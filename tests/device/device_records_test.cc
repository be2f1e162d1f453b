#include "nbcapi/device/device_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nbcapi/common/hex_text.h"

namespace nb {
namespace {

using namespace std::string_literals;

using Bytes = std::vector<uint8_t>;

void Put(Bytes* b, size_t offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) (*b)[offset + i] = static_cast<uint8_t>(bytes[i]);
}
void PutU32(Bytes* b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <size_t N>
Bytes ToBytes(const std::array<uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// Fixtures built from the layouts, canonical (texts zero-padded, unread
// bytes zero), so that decoding and encoding again gives the same bytes.
Bytes MsnFixture() {
  Bytes b(240, 0);
  Put(&b, 0, "0301111");               // extension 0, slot 0
  Put(&b, 20, "0302222");              // extension 0, slot 1
  Put(&b, 60 + 40, "0303333");         // extension 1, slot 2
  Put(&b, 180, "12345678901234567890");  // extension 3, slot 0, full cell
  Put(&b, 200, "M\xFC" "ller");        // ANSI u-umlaut
  return b;
}
Bytes HotDialFixture() {
  Bytes b(800, 0);
  Put(&b, 0, "110");
  Put(&b, 20 * 7, "004930123456");
  Put(&b, 20 * 39, "98765432109876543210");  // last entry, full
  return b;
}
Bytes DivertFixture() {
  Bytes b(84, 0);
  b[0] = 1;
  Put(&b, 1, "0301234");
  b[21] = 255;
  b[42] = 3;
  Put(&b, 43, "11111111112222222222");  // full 20-byte target
  return b;
}
Bytes ClipFixture() {
  return Bytes{0, 1, 0, 1, /*CLIR*/ 1, 1, 0, 0, /*COLP*/ 0, 0, 0, 1, /*COLR*/ 1, 0, 1, 7};
}
Bytes MiscFixture() {
  Bytes b(60, 0);
  Put(&b, 0, "\x01\x02\x03\x04");
  Put(&b, 4, "\x05\x06\x07\x08");
  Put(&b, 8, "\x00\x01\x00\x02"s);
  Put(&b, 12, "\x00\x01\x01\x00"s);
  Put(&b, 16, "\x01\x00\x01\x01"s);
  Put(&b, 20, "Kemlo");
  Put(&b, 40, "ABCDEFGHIJKLMNOPQRST");  // full second text
  return b;
}
Bytes RingLockFixture() {
  Bytes b(40, 0);
  Put(&b, 0, "\x01\x00\x05\x00"s);
  Put(&b, 4, "\x16\x00\x06\x1E"s);   // extension 0: 22:00 - 06:30
  Put(&b, 12, "\x19\x46\x00\x00"s);  // extension 2: start 25:70 as the device has it
  return b;
}
Bytes ChargeScoreFixture() {
  Bytes b(226, 0);
  for (uint32_t n = 0; n < 4; ++n) {
    PutU32(&b, 12 + 4 * n, 0x01020304u * (n + 1));
    for (uint32_t j = 0; j < 12; ++j) PutU32(&b, 30 + 4 * (12 * n + j), 1000 * n + j + 0x10000);
  }
  b[29] = 7;
  return b;
}
Bytes ExtDiversionFixture() {
  Bytes b(44, 0);
  b[0] = 2;
  Put(&b, 2, "0301234");
  Put(&b, 23, "01719876543");
  return b;
}

struct RecordCase {
  const char* name;
  Bytes fixture;
  // Decodes and encodes again.
  std::function<Bytes(const uint8_t*, size_t)> reencode;
};

std::vector<RecordCase> AllRecords() {
  return {
      {"msn", MsnFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(MsnAssignmentRecord::Decode(d, n).Encode()); }},
      {"switches", Bytes{1, 0, 1, 1},
       [](const uint8_t* d, size_t n) { return ToBytes(ExtensionSwitchRecord::Decode(d, n).Encode()); }},
      {"hotdial", HotDialFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(HotDialListRecord::Decode(d, n).Encode()); }},
      {"divert", DivertFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(DivertDataRecord::Decode(d, n).Encode()); }},
      {"clipclir", ClipFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(ClipClirRecord::Decode(d, n).Encode()); }},
      {"misc", MiscFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(MiscRecord::Decode(d, n).Encode()); }},
      {"ringlock", RingLockFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(RingLockRecord::Decode(d, n).Encode()); }},
      {"chargescore", ChargeScoreFixture(),
       [](const uint8_t* d, size_t n) { return ToBytes(ChargeScoreRecord::Decode(d, n).Encode()); }},
      {"extdiversion", ExtDiversionFixture(),
       [](const uint8_t* d, size_t n) {
         return ToBytes(ExternalDiversionRecord::Decode(d, n).Encode());
       }},
  };
}

TEST(DeviceRecordsTest, RoundTripTruncationAndExtraBytes) {
  for (const RecordCase& c : AllRecords()) {
    const Bytes& f = c.fixture;
    EXPECT_EQ(HexBytes(c.reencode(f.data(), f.size())), HexBytes(f)) << c.name;
    // A short response leaves the missing bytes zero, at every length.
    for (size_t len = 0; len < f.size(); ++len) {
      Bytes expected(f.begin(), f.begin() + len);
      expected.resize(f.size(), 0);
      // A text cut by the truncation keeps its first bytes only.
      ASSERT_EQ(HexBytes(c.reencode(f.data(), len)), HexBytes(expected))
          << c.name << " at length " << len;
    }
    Bytes longer = f;
    longer.insert(longer.end(), 10, 0x5A);
    EXPECT_EQ(HexBytes(c.reencode(longer.data(), longer.size())), HexBytes(f)) << c.name;
  }
}

TEST(DeviceRecordsTest, MsnCellsAndTexts) {
  Bytes f = MsnFixture();
  MsnAssignmentRecord r = MsnAssignmentRecord::Decode(f.data(), f.size());
  EXPECT_EQ(r.Cell(0, 0), "0301111");
  EXPECT_EQ(r.Cell(0, 1), "0302222");
  EXPECT_EQ(r.Cell(1, 2), "0303333");
  EXPECT_EQ(r.Cell(3, 0), "12345678901234567890");  // a full cell has no terminator
  EXPECT_EQ(r.Cell(3, 1), "M\xC3\xBCller");         // ANSI on the wire, UTF-8 here
  EXPECT_EQ(r.Cell(4, 0), "");
  EXPECT_EQ(r.Cell(0, 3), "");

  EXPECT_TRUE(r.SetCell(2, 1, "0123456789012345678901"));  // cut to 20
  // Extension 2, slot 1 lies at 140; the full cell runs up to the next one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.MsnTable[140]), 20),
            "01234567890123456789");
  EXPECT_EQ(r.MsnTable[160], 0);
  EXPECT_EQ(r.Cell(2, 1), "01234567890123456789");
  EXPECT_TRUE(r.SetCell(0, 0, ""));
  EXPECT_EQ(r.Cell(0, 0), "");
  EXPECT_EQ(r.MsnTable[0], 0);
  EXPECT_FALSE(r.SetCell(-1, 0, "1"));
  EXPECT_FALSE(r.SetCell(0, 3, "1"));
}

TEST(DeviceRecordsTest, SwitchesSendFourBytes) {
  ExtensionSwitchRecord s;
  s.values = {1, 1, 1, 1};
  EXPECT_EQ(HexBytes(ToBytes(s.Encode(2))), "01 01 00 00");  // two extensions
  s.values = {0x101, 0, 0xFF, 1};
  EXPECT_EQ(HexBytes(ToBytes(s.Encode())), "01 00 ff 01");   // low bytes
  const uint8_t wire[] = {1, 0, 1};
  ExtensionSwitchRecord d = ExtensionSwitchRecord::Decode(wire, sizeof wire);
  EXPECT_EQ(d.values, (std::array<uint32_t, 4>{1, 0, 1, 0}));
}

TEST(DeviceRecordsTest, HotDialAndDivertValues) {
  Bytes h = HotDialFixture();
  HotDialListRecord hd = HotDialListRecord::Decode(h.data(), h.size());
  EXPECT_EQ(hd.numbers[0], "110");
  EXPECT_EQ(hd.numbers[7], "004930123456");
  EXPECT_EQ(hd.numbers[39], "98765432109876543210");
  EXPECT_EQ(hd.numbers[1], "");

  Bytes d = DivertFixture();
  DivertDataRecord dv = DivertDataRecord::Decode(d.data(), d.size());
  EXPECT_EQ(dv.DivertType, (std::array<uint32_t, 4>{1, 255, 3, 0}));
  EXPECT_EQ(dv.DivertNumber[0], "0301234");
  EXPECT_EQ(dv.DivertNumber[2], "11111111112222222222");
  // Entries from count on go out zero.
  Bytes two = ToBytes(dv.Encode(2));
  Bytes expected(84, 0);
  expected[0] = 1;
  Put(&expected, 1, "0301234");
  expected[21] = 255;
  EXPECT_EQ(HexBytes(two), HexBytes(expected));
}

TEST(DeviceRecordsTest, ClipClirInversions) {
  // 00 00 00 00 | 00 00 00 00 | 01 01 01 01 | 01 01 01 01: CLIP on, CLIR on,
  // COLP off, COLR on for every extension.
  const Bytes wire{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  ClipClirRecord r = ClipClirRecord::Decode(wire.data(), wire.size());
  const std::array<uint32_t, 4> on{1, 1, 1, 1}, off{0, 0, 0, 0};
  EXPECT_EQ(r.CLIP, on);
  EXPECT_EQ(r.CLIR, on);
  EXPECT_EQ(r.COLP, off);
  EXPECT_EQ(r.COLR, on);
  // Any non-zero wire byte is off; any non-zero value is sent as 0.
  const Bytes odd{0, 5, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ClipClirRecord::Decode(odd.data(), odd.size()).CLIP,
            (std::array<uint32_t, 4>{1, 0, 0, 1}));
  ClipClirRecord v;
  v.CLIP = {1, 0, 7, 0};
  v.CLIR = {0, 0, 0, 0};
  v.COLP = {1, 1, 1, 1};
  v.COLR = {0, 1, 0, 1};
  EXPECT_EQ(HexBytes(ToBytes(v.Encode())),
            "00 01 00 01 01 01 01 01 00 00 00 00 00 01 00 01");
}

TEST(DeviceRecordsTest, MiscDefaultsSwitchesAndTexts) {
  // Before the first read: types 0, switch bytes 1, texts all 0xFF.
  Bytes expected(60, 0);
  for (size_t i = 12; i < 20; ++i) expected[i] = 1;
  for (size_t i = 20; i < 60; ++i) expected[i] = 0xFF;
  EXPECT_EQ(HexBytes(ToBytes(MiscRecord().Encode())), HexBytes(expected));

  Bytes f = MiscFixture();
  MiscRecord m = MiscRecord::Decode(f.data(), f.size());
  EXPECT_EQ(m.CallWaitingToneType, (std::array<uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(m.RingSignalType, (std::array<uint32_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(m.FlashType, (std::array<uint32_t, 4>{0, 1, 0, 2}));
  EXPECT_EQ(m.MiscSwitch1, (std::array<uint32_t, 4>{1, 0, 0, 1}));  // NOT of the wire
  EXPECT_EQ(m.MiscSwitch2, (std::array<uint32_t, 4>{1, 0, 1, 1}));
  EXPECT_EQ(m.Text1(), "Kemlo");
  EXPECT_EQ(m.Text2(), "ABCDEFGHIJKLMNOPQRST");

  // Texts read from the device go back byte for byte, even past their zero.
  Bytes odd = f;
  Put(&odd, 26, "\xFF\x01");  // behind the terminator of "Kemlo"
  EXPECT_EQ(HexBytes(ToBytes(MiscRecord::Decode(odd.data(), odd.size()).Encode())),
            HexBytes(odd));

  m.SetText1("Gr\xC3\xBC\xC3\x9F" "e an alle Freunde!");  // longer than 20 characters
  EXPECT_EQ(m.Text1(), "Gr\xC3\xBC\xC3\x9F" "e an alle Freund");  // 20 characters
  EXPECT_EQ(m.text1[2], 0xFC);
  EXPECT_EQ(m.text1[3], 0xDF);
}

TEST(DeviceRecordsTest, RingLockKeepsDeviceValuesAndSendsZeroTail) {
  Bytes f = RingLockFixture();
  for (size_t i = 20; i < 40; ++i) f[i] = 0xEE;  // not read
  RingLockRecord r = RingLockRecord::Decode(f.data(), f.size());
  EXPECT_EQ(r.RingLock, (std::array<uint8_t, 4>{1, 0, 5, 0}));
  EXPECT_EQ(r.StartHour[0], 22);
  EXPECT_EQ(r.StartMinute[0], 0);
  EXPECT_EQ(r.EndHour[0], 6);
  EXPECT_EQ(r.EndMinute[0], 30);
  EXPECT_EQ(r.StartHour[2], 25);
  EXPECT_EQ(r.StartMinute[2], 70);
  EXPECT_EQ(HexBytes(ToBytes(r.Encode())), HexBytes(RingLockFixture()));
}

TEST(DeviceRecordsTest, ChargeScoreNumbersAndUnreadBytes) {
  Bytes f = ChargeScoreFixture();
  for (size_t i : {0, 5, 11, 28, 222, 225}) f[i] = 0xAA;  // not read
  ChargeScoreRecord r = ChargeScoreRecord::Decode(f.data(), f.size());
  EXPECT_EQ(r.Total[0], 0x01020304u);
  EXPECT_EQ(r.Total[3], 0x01020304u * 4);
  EXPECT_EQ(r.CurrentMonth, 7);
  EXPECT_EQ(r.Month[0][0], 0x10000u);
  EXPECT_EQ(r.Month[2][5], 0x10000u + 2005);
  EXPECT_EQ(r.Month[3][11], 0x10000u + 3011);
  EXPECT_EQ(HexBytes(ToBytes(r.Encode())), HexBytes(ChargeScoreFixture()));
}

TEST(DeviceRecordsTest, ExternalDiversionRecordBytes) {
  ExternalDiversionRecord r;
  r.kind = 2;
  r.msn_served = "0301234";
  r.target = "01719876543";
  EXPECT_EQ(HexBytes(ToBytes(r.Encode())), HexBytes(ExtDiversionFixture()));

  // Texts are at most 20 characters and always terminated in their 21 bytes.
  r.msn_served = "123456789012345678901234";
  r.target = "";
  auto b = r.Encode();
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 22), "12345678901234567890");
  EXPECT_EQ(b[22], 0);
  EXPECT_EQ(b[23], 0);

  // A report that fills all 21 bytes of a field is read as 20 characters.
  Bytes report(48, 0);
  report[0] = 1;
  Put(&report, 2, "AAAAAAAAAAAAAAAAAAAAA");  // 21 characters
  Put(&report, 23, "0800");
  Put(&report, 44, "\x01\x02\x03\x04");
  ExternalDiversionRecord d = ExternalDiversionRecord::Decode(report.data(), report.size());
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.msn_served, std::string(20, 'A'));
  EXPECT_EQ(d.target, "0800");
}

}  // namespace
}  // namespace nb
