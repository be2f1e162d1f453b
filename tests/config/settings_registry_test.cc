/*
 * Checks how a CSettings object is loaded from and saved to the registry, where a section such as
 * General or MSN is a key below the model's path. A test fills the hive with the Put helpers or by
 * saving one CSettings, constructs another on the shared store_, calls LeseRegistry and compares
 * the fields. Reading is not passive: absent binary values are written back from a working buffer,
 * so some tests also compare the stored bytes afterwards. Hive values must be in place before the
 * object is constructed when they affect its defaults, because the constructor already picks up
 * StdDialling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/config/registry_store.h"
#include "nbcapi/config/settings.h"
#include "tests/config/hive_fixture.h"

namespace nb {
namespace {

// Ends in a backslash because section names are appended directly. Its last component must equal
// the model name given to store_ in SetUp, or the helpers and CSettings would work on different
// keys.
const std::string kBase = "Software\\Kemlo\\Merak Quattro\\";

class SettingsRegistryTest : public HiveFixture {
 protected:
  void SetUp() override {
    HiveFixture::SetUp();
    store_.SetModelName("Merak Quattro");
  }
  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and the
  // calling test carries on.
  void Put(const std::string& section, const std::string& name, uint32_t type,
           const std::string& data) {
    RegKey key;
    ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, kBase + section, &key));
    ASSERT_EQ(kRegOk, key.SetValue(name, type, data));
  }
  void PutText(const std::string& section, const std::string& name, const std::string& text) {
    // The terminating NUL is part of the stored data, so comparisons through UserBytes have to
    // include it too.
    Put(section, name, kRegTypeSz, text + '\0');
  }
  // Stores the value as four bytes, lowest first, whatever the byte order of the host: 600 is
  // 0x258 and becomes 58 02 00 00.
  void PutDword(const std::string& section, const std::string& name, uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    Put(section, name, kRegTypeDword, b);
  }
  // Returns the raw data, including the NUL of a text. The marker keeps an absent value distinct
  // from one that is present but empty.
  std::string UserBytes(const std::string& section, const std::string& name) {
    HiveValue v;
    if (!UserFileValue(kBase + section, name, &v)) return "<missing>";
    return v.data;
  }
  CRegistryStore store_;
};

// Widens the elements to uint32_t, so that byte arrays and dword arrays of different lengths can
// be compared with the same constants.
template <typename A>
std::vector<uint32_t> AsVector(const A& a) {
  return std::vector<uint32_t>(a.begin(), a.end());
}
const std::vector<uint32_t> k0000 = {0, 0, 0, 0}, k1111 = {1, 1, 1, 1};

TEST_F(SettingsRegistryTest, NoHiveAndNoFileGiveTheDefaultsAndZeroWorkingBuffers) {
  CSettings s("49", &store_);
  s.Files.Configuration = dir_ + "/Merak Quattro.nbd";
  s.Files.ChargeFile = dir_ + "/Entgelte.dbf";
  // False because General has no stored values. The file read below still succeeds although
  // neither file was created, and neither call marks the settings as modified.
  EXPECT_FALSE(s.LeseRegistry());
  EXPECT_TRUE(s.LeseDatei());
  EXPECT_EQ(0, s.modified);

  // General: the defaults.
  EXPECT_EQ(0u, s.General.StdProvider);
  EXPECT_EQ(0u, s.General.ActiveSlot);
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), s.General.WindowRect);
  EXPECT_EQ(0x0010002Eu, s.General.Flags);
  EXPECT_EQ("49", s.General.CountryCode);
  for (const std::string* t : {&s.General.Company, &s.General.Name, &s.General.Serial,
                               &s.General.StdDialling, &s.General.IntSurname[3],
                               &s.General.IntGvName[0], &s.General.LastDialNum[4]}) {
    EXPECT_EQ("", *t);
  }
  // Files: what the initialisation set.
  EXPECT_EQ(dir_ + "/Merak Quattro.nbd", s.Files.Configuration);
  EXPECT_EQ(dir_ + "/Entgelte.dbf", s.Files.ChargeFile);
  // CtrlGeneral: the defaults (the zero buffer is written, not taken).
  EXPECT_EQ(k1111, AsVector(s.CtrlGeneral.CallWaitingTone));
  EXPECT_EQ(k1111, AsVector(s.CtrlGeneral.CLIP));
  EXPECT_EQ(k0000, AsVector(s.CtrlGeneral.CLIR));
  EXPECT_EQ(k0000, AsVector(s.CtrlGeneral.COLP));
  EXPECT_EQ(k0000, AsVector(s.CtrlGeneral.COLR));
  EXPECT_EQ(k1111, AsVector(s.CtrlGeneral.PreferedDialtones));
  EXPECT_EQ(k1111, AsVector(s.CtrlGeneral.RingCircuit));
  EXPECT_EQ(1u, s.CtrlGeneral.Port);
  EXPECT_EQ(0u, s.CtrlGeneral.Answer);
  // Diversion and CtrlMisc: the working buffers' zeros are taken.
  EXPECT_EQ(k0000, AsVector(s.Diversion.DivertType));
  EXPECT_EQ(std::vector<uint32_t>(10, 0), AsVector(s.Diversion.ExtDivertType));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.CallWaitingToneType));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.RingSignalType));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.FlashType));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.RingAllowed));
  EXPECT_EQ(std::vector<uint32_t>(4, 0xFFFFFFFFu), AsVector(s.CtrlMisc.CIPMask));
  EXPECT_EQ(std::vector<uint32_t>(4, 16), AsVector(s.CtrlMisc.CIPValue));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.RingLockTime));
  EXPECT_EQ(k0000, AsVector(s.CtrlMisc.MiscSwitch1));
  EXPECT_EQ(k1111, AsVector(s.CtrlMisc.MiscSwitch2));
  // The MSN texts also start from an empty working text, so with no entries at all they stay
  // empty.
  for (int e = 0; e < 4; ++e) EXPECT_EQ("", s.Msn.GetFirstNumber(e));
  for (uint8_t b : s.Msn.MsnTable) EXPECT_EQ(0, b);
  EXPECT_EQ(0.06f, s.Charges.ChargeUnit);
  EXPECT_EQ((std::array<double, 5>{}), s.Charges.Limit);
  EXPECT_EQ(k0000, AsVector(s.Charges.ChargeAccount));
  EXPECT_EQ("", s.Version.Controller);

  // The hive holds exactly the binary values written back, all zero bytes.
  const std::string z4(4, '\0'), z10(10, '\0');
  // The complete list of binary values that a read of an empty hive creates. Its length is
  // compared with the number of values in the hive file below, so a value that starts or stops
  // being written back must be added or removed here.
  struct Written {
    const char* section;
    const char* name;
    std::string bytes;
  } written[] = {
      {"CtrlGeneral", "CLIP", z4},           {"CtrlGeneral", "CLIR", z4},
      {"CtrlGeneral", "COLP", z4},           {"CtrlGeneral", "COLR", z4},
      {"CtrlGeneral", "CallWaitingTone", z4}, {"CtrlGeneral", "PreferedDialtones", z4},
      {"CtrlGeneral", "RingCircuit", z4},    {"Diversion", "DivertType", z4},
      {"Diversion", "ExtDivertType", z10},   {"CtrlMisc", "CallWaitingToneType", z4},
      {"CtrlMisc", "RingSignalType", z4},    {"CtrlMisc", "FlashType", z4},
      {"CtrlMisc", "RingAllowed", z4},
  };
  for (const Written& w : written) {
    HiveValue v;
    ASSERT_TRUE(UserFileValue(kBase + w.section, w.name, &v)) << w.name;
    EXPECT_EQ(kRegTypeBinary, v.type) << w.name;
    EXPECT_EQ(w.bytes, v.data) << w.name;
  }
  std::string text;
  // The lookups above prove that the listed values exist; counting lines that begin with a quote
  // proves that nothing else was written. The search resumes at p + 1 so that it moves past the
  // match just counted.
  ASSERT_EQ(0, ReadWholeFile(user_, &text));
  size_t values = 0;
  for (size_t p = text.find("\n\""); p != std::string::npos; p = text.find("\n\"", p + 1)) ++values;
  EXPECT_EQ(sizeof written / sizeof written[0], values) << text;
}

// Fills one object, saves it, checks a few stored forms and reads everything into a second object.
// The values differ between neighbouring elements where possible, so that a swapped index or name
// shows up.
TEST_F(SettingsRegistryTest, EverySectionRoundTrips) {
  CSettings a("49", &store_);
  a.General.StdProvider = 3;
  a.General.ActiveSlot = 2;
  // Only the first two numbers are stored, so 56 and 78 are expected to be lost on the way.
  a.General.WindowRect = {12, 34, 56, 78};
  a.General.Flags = 0x12345678;
  // The quotes and umlauts here, the backslash in IntGvName and the newline in Name are characters
  // that the hive's text form has to carry through unchanged.
  a.General.Company = "Müller & Söhne \"GmbH\"";
  for (int e = 0; e < 4; ++e) {
    a.General.IntSurname[e] = "Sur" + std::to_string(e);
    a.General.IntGvName[e] = "Gv\\" + std::to_string(e);
  }
  a.General.LastDialNum[4] = "0301234";
  a.General.Name = "Name\nwith newline";
  a.General.Serial = "S1";
  a.General.StdDialling = "0";
  a.Files.Configuration = "/c.nbd";
  a.Files.LcrFile = "/l.lcr";
  a.Files.MOH2 = "/m2.dat";
  a.CtrlGeneral.CLIP = {0, 1, 0, 1};
  a.CtrlGeneral.COLR = {1, 0, 0, 0};
  a.CtrlGeneral.RingCircuit = {0x101, 0, 1, 0};  // only the low byte is kept
  a.CtrlGeneral.Port = 4;
  a.CtrlGeneral.Answer = 5;
  // Every cell and MSN filled: an empty one would read back as the one before.
  for (int e = 0; e < 4; ++e) {
    for (int slot = 0; slot < 3; ++slot) a.Msn.SetCell(e, slot, std::to_string(100 * e + slot + 1));
  }
  // Replaces the "1" that the loop put in cell 0 of entry 0. Twenty digits show that a long number
  // is stored uncut.
  a.Msn.SetFirstNumber(0, "12345678901234567890");
  for (int k = 0; k < 10; ++k) a.Msn.MSN[k] = "55" + std::to_string(k);
  a.Diversion.DivertType = {1, 2, 255, 0};
  a.Diversion.ExtDivertType[9] = 4;
  a.Diversion.DivertNumber[3] = "d3";
  a.Diversion.ExtDivertNumber[5] = "e5";
  a.Diversion.ExtServedNumber[5] = "s5";
  a.Diversion.MRUDivertNumber[7] = "m7";
  a.CtrlMisc.CallWaitingToneType = {1, 2, 3, 4};
  a.CtrlMisc.RingSignalType = {5, 6, 7, 8};
  a.CtrlMisc.FlashType = {9, 10, 11, 12};
  a.CtrlMisc.RingAllowed = {0, 1, 0, 1};
  a.CtrlMisc.CIPMask[2] = 7;
  a.CtrlMisc.CIPValue[3] = 8;
  a.CtrlMisc.RingLockTime[1] = 9;
  a.CtrlMisc.TimeSyncNumber = "t";
  a.Version.Controller = "C";
  a.Version.VersionDate = "D";
  a.Charges.ChargeAccount[1] = 11;
  a.Charges.ChargeDuration[2] = 22;
  a.Charges.ChargeUnit = 0.12f;
  a.Charges.Limit[4] = 25.5;
  // Without this mark SchreibeRegistry returns true but writes nothing, and the byte checks below
  // would find no values.
  a.SetzeGeaendert();
  EXPECT_TRUE(a.SchreibeRegistry());
  EXPECT_EQ(1, a.modified);  // saving the registry does not clear it

  // A few values in their stored form.
  EXPECT_EQ(std::string("12,34") + '\0', UserBytes("General", "WindowRect"));
  // The explicit length is needed because the data contains zero bytes, at which a plain literal
  // would end. The first element, 0x101, has become 01.
  EXPECT_EQ(std::string("\x01\x00\x01\x00", 4), UserBytes("CtrlGeneral", "RingCircuit"));
  EXPECT_EQ(std::string("\x01\x02\xff\x00", 4), UserBytes("Diversion", "DivertType"));
  EXPECT_EQ(std::string(9, '\0') + '\x04', UserBytes("Diversion", "ExtDivertType"));
  EXPECT_EQ(std::string("12345678901234567890") + '\0', UserBytes("MSN", "00"));
  // Cells are numbered three to a row, so "11" is row 3, slot 2 (3 x 3 + 2), which the loop filled
  // with 100 x 3 + 2 + 1 = 303.
  EXPECT_EQ(std::string("303") + '\0', UserBytes("MSN", "11"));
  // 0.12 x 10000 = 1200 = 0x4B0, stored lowest byte first. In the same way the limit of 25.5
  // becomes 255000 = 0x3E418.
  EXPECT_EQ(std::string("\xb0\x04\x00\x00", 4), UserBytes("Charges", "ChargeUnit"));  // 1200
  EXPECT_EQ(std::string("\x18\xe4\x03\x00", 4), UserBytes("Charges", "Limit 4"));      // 255000

  CSettings b("49", &store_);
  // The window position is clamped to these bounds on reading. They must be at least 12 and 34
  // here, or the stored position would not come back.
  b.SetWindowBounds(1000, 1000);
  EXPECT_TRUE(b.LeseRegistry());
  EXPECT_EQ(3u, b.General.StdProvider);
  EXPECT_EQ(2u, b.General.ActiveSlot);
  EXPECT_EQ((std::array<int32_t, 4>{12, 34, 0, 0}), b.General.WindowRect);
  EXPECT_EQ(0x12345678u, b.General.Flags);
  EXPECT_EQ(a.General.Company, b.General.Company);
  EXPECT_EQ(a.General.IntSurname, b.General.IntSurname);
  EXPECT_EQ(a.General.IntGvName, b.General.IntGvName);
  EXPECT_EQ(a.General.LastDialNum, b.General.LastDialNum);
  EXPECT_EQ(a.General.Name, b.General.Name);
  EXPECT_EQ("0", b.General.StdDialling);
  EXPECT_EQ("/c.nbd", b.Files.Configuration);
  EXPECT_EQ("/l.lcr", b.Files.LcrFile);
  EXPECT_EQ("/m2.dat", b.Files.MOH2);
  EXPECT_EQ(a.CtrlGeneral.CLIP, b.CtrlGeneral.CLIP);
  EXPECT_EQ(a.CtrlGeneral.COLR, b.CtrlGeneral.COLR);
  EXPECT_EQ((std::array<uint32_t, 4>{1, 0, 1, 0}), b.CtrlGeneral.RingCircuit);
  EXPECT_EQ(4u, b.CtrlGeneral.Port);
  EXPECT_EQ(5u, b.CtrlGeneral.Answer);
  EXPECT_EQ(a.Msn.MsnTable, b.Msn.MsnTable);
  EXPECT_EQ(a.Msn.MSN, b.Msn.MSN);
  EXPECT_EQ(a.Diversion.DivertType, b.Diversion.DivertType);
  EXPECT_EQ(a.Diversion.ExtDivertType, b.Diversion.ExtDivertType);
  EXPECT_EQ(a.Diversion.DivertNumber, b.Diversion.DivertNumber);
  EXPECT_EQ(a.Diversion.ExtDivertNumber, b.Diversion.ExtDivertNumber);
  EXPECT_EQ(a.Diversion.ExtServedNumber, b.Diversion.ExtServedNumber);
  EXPECT_EQ(a.Diversion.MRUDivertNumber, b.Diversion.MRUDivertNumber);
  EXPECT_EQ(a.CtrlMisc.CallWaitingToneType, b.CtrlMisc.CallWaitingToneType);
  EXPECT_EQ(a.CtrlMisc.RingSignalType, b.CtrlMisc.RingSignalType);
  EXPECT_EQ(a.CtrlMisc.FlashType, b.CtrlMisc.FlashType);
  EXPECT_EQ(a.CtrlMisc.RingAllowed, b.CtrlMisc.RingAllowed);
  EXPECT_EQ(a.CtrlMisc.CIPMask, b.CtrlMisc.CIPMask);
  EXPECT_EQ(a.CtrlMisc.CIPValue, b.CtrlMisc.CIPValue);
  EXPECT_EQ(a.CtrlMisc.RingLockTime, b.CtrlMisc.RingLockTime);
  EXPECT_EQ("t", b.CtrlMisc.TimeSyncNumber);
  EXPECT_EQ("C", b.Version.Controller);
  EXPECT_EQ("D", b.Version.VersionDate);
  EXPECT_EQ(a.Charges.ChargeAccount, b.Charges.ChargeAccount);
  EXPECT_EQ(a.Charges.ChargeDuration, b.Charges.ChargeDuration);
  // The amount is rebuilt from an integer in single precision, so it is compared with a tolerance.
  // The limit below is a double but passes through the same float arithmetic.
  EXPECT_FLOAT_EQ(0.12f, b.Charges.ChargeUnit);
  EXPECT_NEAR(25.5, b.Charges.Limit[4], 1e-5);
}

TEST_F(SettingsRegistryTest, ChargesAreDwordsOfTenThousandths) {
  EXPECT_EQ(600u, ChargeToDword(0.06f));
  EXPECT_EQ(0.06f, ChargeFromDword(600));
  // Values outside the dword range are clamped instead of wrapping: a negative amount gives 0, and
  // 1e12 x 10000 is far above 32 bits and gives the maximum.
  EXPECT_EQ(0u, ChargeToDword(-3.0));
  EXPECT_EQ(0xFFFFFFFFu, ChargeToDword(1e12));
  PutDword("Charges", "ChargeUnit", 600);
  PutDword("Charges", "Limit 2", 123456);
  PutDword("Charges", "Limit2", 1);  // not the name: the blank belongs to it
  CSettings s("49", &store_);
  s.LeseRegistry();
  EXPECT_EQ(0.06f, s.Charges.ChargeUnit);
  // 123456 x 0.0001 computed in single precision, not 12.3456 exactly.
  EXPECT_EQ(static_cast<double>(12.3456f), s.Charges.Limit[2]);
  EXPECT_NE(12.3456, s.Charges.Limit[2]);
  EXPECT_EQ(0.0, s.Charges.Limit[1]);
  // Missing limits were read with their default and stay; nothing is written.
  EXPECT_EQ("<missing>", UserBytes("Charges", "Limit 1"));
}

// Within a section, one buffer serves several binary values in turn and is not cleared between
// them, so an absent value sees the bytes of the one read before it. Whether the field then takes
// those bytes depends on the section: CtrlGeneral keeps its defaults, Diversion and CtrlMisc take
// them.
TEST_F(SettingsRegistryTest, WorkingBuffersCarryOverBetweenReads) {
  Put("CtrlGeneral", "CLIP", kRegTypeBinary, std::string("\x01\x00\x01\x00", 4));
  Put("Diversion", "DivertType", kRegTypeBinary, std::string("\xff\xff\x02\xff", 4));
  Put("CtrlMisc", "RingSignalType", kRegTypeBinary, std::string("\x03\x03\x03\x03", 4));
  CSettings s("49", &store_);
  s.LeseRegistry();
  // CLIR is missing: the buffer still holds CLIP, is written as CLIR, and the
  // CLIR fields keep their defaults.
  EXPECT_EQ((std::array<uint32_t, 4>{1, 0, 1, 0}), s.CtrlGeneral.CLIP);
  EXPECT_EQ((std::array<uint32_t, 4>{0, 0, 0, 0}), s.CtrlGeneral.CLIR);
  EXPECT_EQ(std::string("\x01\x00\x01\x00", 4), UserBytes("CtrlGeneral", "CLIR"));
  // The bytes of CLIP travel through the whole section, as no later value is present to replace
  // them.
  EXPECT_EQ(std::string("\x01\x00\x01\x00", 4), UserBytes("CtrlGeneral", "RingCircuit"));
  // ExtDivertType is missing: it takes the buffer, which begins with DivertType.
  EXPECT_EQ((std::array<uint32_t, 4>{255, 255, 2, 255}), s.Diversion.DivertType);
  // The buffer has ten bytes, of which DivertType filled four. The other six are still zero.
  std::array<uint32_t, 10> ext{255, 255, 2, 255, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ext, s.Diversion.ExtDivertType);
  EXPECT_EQ(std::string("\xff\xff\x02\xff", 4) + std::string(6, '\0'),
            UserBytes("Diversion", "ExtDivertType"));
  // CtrlMisc: FlashType and RingAllowed follow RingSignalType.
  EXPECT_EQ((std::array<uint8_t, 4>{0, 0, 0, 0}), s.CtrlMisc.CallWaitingToneType);
  EXPECT_EQ((std::array<uint8_t, 4>{3, 3, 3, 3}), s.CtrlMisc.FlashType);
  EXPECT_EQ((std::array<uint8_t, 4>{3, 3, 3, 3}), s.CtrlMisc.RingAllowed);
}

// Cells are read in order into one working text that changes only when a non-empty entry is found.
// Entries 03 to 11 therefore all become "113", and MSN01 to MSN09 repeat MSN00.
TEST_F(SettingsRegistryTest, MissingMsnEntryRepeatsThePreviousOne) {
  PutText("MSN", "00", "111");
  PutText("MSN", "01", "112");
  PutText("MSN", "02", "113");
  PutText("MSN", "04", "");  // empty: keeps the working text too
  PutText("MSN", "MSN00", "5550");
  CSettings s("49", &store_);
  s.LeseRegistry();
  EXPECT_EQ("111", s.Msn.GetFirstNumber(0));
  EXPECT_EQ("113", s.Msn.GetFirstNumber(1));  // entry 3 missing
  EXPECT_EQ("113", s.Msn.GetCell(1, 1));
  // Row 3 begins at entry 9, so the text has been carried over from entry 02 across seven entries.
  EXPECT_EQ("113", s.Msn.GetFirstNumber(3));
  EXPECT_EQ("5550", s.Msn.MSN[0]);
  EXPECT_EQ("5550", s.Msn.MSN[9]);
}

TEST_F(SettingsRegistryTest, GeneralResetsWhenAnyValueIsMissing) {
  PutText("General", "Company", "Kemlo");
  PutText("General", "WindowRect", "-5, 700");
  CSettings s("49", &store_);
  s.General.IntlPrefix = "011";
  EXPECT_FALSE(s.LeseRegistry());
  // Company was stored, but the section is taken as a whole: one absent value sends its stored
  // fields back to their defaults.
  EXPECT_EQ("", s.General.Company);
  EXPECT_EQ("011", s.General.IntlPrefix);  // not reset by the defaults

  // Every value present: the window position is clamped to the bounds.
  for (int e = 0; e < 4; ++e) {
    // An empty text counts as present. Together with Company and WindowRect from above, these
    // loops supply what General needs; leave one out and the cases below would get the defaults.
    PutText("General", "IntSurname" + std::to_string(e), "");
    PutText("General", "IntGvName" + std::to_string(e), "");
  }
  for (int i = 0; i < 5; ++i) PutText("General", "LastDialNum" + std::to_string(i), "");
  for (const char* n : {"Name", "Serial", "StdDialling"}) PutText("General", n, "");
  for (const char* n : {"ActiveSlot", "Flags", "StdProvider"}) PutDword("General", n, 1);
  struct Case {
    const char* text;
    int32_t max_x, max_y;
    int32_t x, y;
  } cases[] = {
      {"-5, 700", 0, 0, 0, 0},   {"-5, 700", 640, 480, 0, 480}, {"300,200", 640, 480, 300, 200},
      {"42", 640, 480, 42, 0},   {"junk", 640, 480, 0, 0},      {"", 640, 480, 0, 0},
  };
  for (const Case& c : cases) {
    PutText("General", "WindowRect", c.text);
    CSettings t("49", &store_);
    t.SetWindowBounds(c.max_x, c.max_y);
    t.LeseRegistry();
    // Needed to make the zero positions meaningful. The defaults are zero too, and only a kept
    // Company shows that the section was read and not reset.
    EXPECT_EQ("Kemlo", t.General.Company) << c.text;
    EXPECT_EQ(c.x, t.General.WindowRect[0]) << c.text;
    EXPECT_EQ(c.y, t.General.WindowRect[1]) << c.text;
  }
}

TEST_F(SettingsRegistryTest, StdDiallingDefaultsMachineWideThenPerUser) {
  RegKey key;
  ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kLocalMachine, kBase + "General", &key));
  ASSERT_EQ(kRegOk, key.SetString("StdDialling", "0"));
  CSettings a("49", &store_);
  // No LeseRegistry call has been made: the constructor itself takes the machine-wide value when
  // the user has none. A per-user value wins over it, as the next object shows.
  EXPECT_EQ("0", a.General.StdDialling);
  PutText("General", "StdDialling", "9");
  CSettings b("49", &store_);
  EXPECT_EQ("9", b.General.StdDialling);
  b.General.StdDialling = "x";
  // Setting the defaults again discards "x" and gives the registry's value, not an empty text.
  b.SetzeStandardwerte();
  EXPECT_EQ("9", b.General.StdDialling);
}

// Saving unmodified settings counts as success but creates neither the hive file nor the settings
// file. LeseRegistry must not be called here, since it writes absent binary values back and would
// create the hive.
TEST_F(SettingsRegistryTest, NothingIsSavedUnlessModified) {
  CSettings s("49", &store_);
  EXPECT_TRUE(s.SchreibeRegistry());
  EXPECT_FALSE(PathExists(user_));
  s.Files.Configuration = dir_ + "/x.nbd";
  EXPECT_TRUE(s.SchreibeDatei());
  EXPECT_FALSE(PathExists(dir_ + "/x.nbd"));
}

}  // namespace
}  // namespace nb
