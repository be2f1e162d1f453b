/*
 * Checks loading and saving of the binary settings file through CSettings. Input files are built
 * by hand in the test builder, so an error shared by the library's reader and writer cannot cancel
 * itself out. LeseDatei reads the file named in Files.Configuration and SchreibeDatei saves to it,
 * while the modified mark decides whether there is anything to store; tests therefore call
 * SetzeGeaendert before a save. Damaged files, cut files and injected file-system faults show what
 * state the store and the old file are left in.
 */
#include "nbcapi/config/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "nbcapi/config/settings.h"
#include "nbcapi/config/settings_archive.h"
#include "nbcapi/platform/file_io.h"
#include "tests/config/settings_file_builder.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using test::BuildSettingsFile;
using test::Bytes;
using test::FileContent;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder named after the test keeps the settings file of one test out of reach of the
    // others.
    dir_ = testing::PrivateWorld::Dir(std::string("settings_file.") + info->name());
    path_ = dir_ + "/Merak Quattro.nbd";
  }
  // Switches fault injection off even when an ASSERT has ended a test early, so that the next test
  // does not inherit it.
  void TearDown() override { SetFileFaultForTesting(0, false); }

  static void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string Slurp(const std::string& path) {
    std::string s;
    // The status is dropped, so a failed read shows only as a mismatch in the comparison that uses
    // the result.
    ReadWholeFile(path, &s);
    return s;
  }
  // An offline store (no registry) reading `path`.
  CSettings Offline() {
    // The "49" is the country code the store keeps until a file supplies another; files up to
    // version 7 have none.
    CSettings s("49", nullptr);
    s.Files.Configuration = path_;
    return s;
  }

  std::string dir_, path_;
};

// A file written on Windows, read and written again, comes back byte for
// byte, the fields this library does not interpret included.
TEST_F(SettingsFileTest, ReadThenWriteKeepsEveryByte) {
  FileContent c;
  // Both paths have to survive the reading for the byte comparison to hold. The configuration path
  // is replaced by the path read, so the file must name that one, and the address file is taken
  // over only if it exists, so it is created.
  c.configuration = path_;
  c.address_file = dir_ + "/address.dbf";
  Spit(c.address_file, "");
  const std::string original = BuildSettingsFile(8, c);
  Spit(path_, original);

  CSettings s = Offline();
  ASSERT_TRUE(s.LeseDatei());
  EXPECT_EQ(0, s.modified);
  EXPECT_EQ("Firma M\xC3\xBCller", s.General.Company);  // UTF-8 inside
  EXPECT_EQ("F\xC2\x81\xC2\x9D" "0", s.General.FurtherTexts[0]);
  EXPECT_EQ(c.address_file, s.Files.AddressFile);
  // The music-on-hold paths are never written by a version-8 writer.
  s.Files.Wave1 = "/w/1.wav";
  s.Files.MOH2 = "/w/MOH2.dat";
  // Reading has cleared the mark, and without it there would be nothing to store.
  s.SetzeGeaendert();
  ASSERT_TRUE(s.SchreibeDatei());
  EXPECT_EQ(0, s.modified);
  const std::string written = Slurp(path_);
  EXPECT_EQ(std::string("\x08\x00\x00\x00", 4), written.substr(0, 4));
  // Covers the whole file, including the two bytes undefined in Windows-1252, which pass through
  // UTF-8 as C2 81 and C2 9D and have to come back as 81 and 9D.
  EXPECT_EQ(original, written);
  EXPECT_EQ(std::string::npos, written.find("/w/"));
}

TEST_F(SettingsFileTest, VersionsReadTheirElementsOnly) {
  // The versions lie on both sides of each limit in the builder: 1 and 3 around "from 2", 3 and 6
  // around "above 3" and "above 4", then 6 to 7, 7 to 8 and 8 to 9.
  for (uint32_t version : {1u, 3u, 6u, 7u, 8u, 9u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    FileContent c;
    c.configuration = path_;
    Spit(path_, BuildSettingsFile(version, c));
    CSettings s = Offline();
    // Values that only an element of the file may replace.
    s.Charges.ChargeUnit = 1.5f;
    s.Charges.Limit[4] = 9.0;
    s.General.FurtherTexts[2] = "keep";
    s.General.IntlPrefix = "keepP";
    s.Msn.SetCell(2, 2, "keepT");
    s.Msn.FurtherTexts[19] = "keepM";
    s.Provider.Blocks[9][0] = 'k';
    s.Provider.List4 = {"keep4"};
    s.Provider.Table[63] = 1234;
    s.Files.Wave2 = "keepW";
    ASSERT_TRUE(s.LeseDatei());

    // Always there.
    EXPECT_EQ(7u, s.General.StdProvider);
    EXPECT_EQ((std::array<int32_t, 4>{10, 20, 30, 40}), s.General.WindowRect);
    EXPECT_EQ("G3", s.General.IntGvName[3]);
    EXPECT_EQ("0", s.General.StdDialling);
    EXPECT_EQ(3u, s.CtrlGeneral.Port);
    EXPECT_EQ((std::array<uint32_t, 4>{0, 1, 2, 3}), s.CtrlGeneral.RingCircuit);
    EXPECT_EQ("/x/hol", s.Files.HolidayFile);
    EXPECT_EQ("MSN9", s.Msn.MSN[9]);
    EXPECT_EQ((std::array<uint32_t, 10>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}), s.Diversion.ExtDivertType);
    EXPECT_EQ("M7", s.Diversion.MRUDivertNumber[7]);
    EXPECT_EQ(0x2003u, s.CtrlMisc.CIPValue[3]);
    EXPECT_EQ("TS", s.CtrlMisc.TimeSyncNumber);
    // Compares all 226 bytes, as block 0 is present in every version.
    EXPECT_EQ(0, std::memcmp(s.Provider.Blocks[0].data(), c.provider_block[0].data(), 226));
    EXPECT_EQ((std::vector<std::string>{"1a", "1b", "1c"}), s.Provider.List1);
    EXPECT_EQ((std::vector<std::string>{"n2a", "n2b"}), s.Provider.List2);
    EXPECT_EQ("VD", s.Version.VersionDate);
    EXPECT_EQ("Z9", s.Restrictions.Zones[9].Name);
    EXPECT_EQ((std::vector<std::string>{"091", "092"}), s.Restrictions.Zones[9].Prefixes);
    EXPECT_EQ((std::vector<std::string>{"name9"}), s.Restrictions.Zones[9].PrefixNames);
    EXPECT_EQ(8u, s.Restrictions.Words[3]);

    // Present from some version on.
    EXPECT_EQ(version >= 7 ? 0.25f : 1.5f, s.Charges.ChargeUnit);
    EXPECT_EQ(version >= 7 ? 4.5 : 9.0, s.Charges.Limit[4]);
    EXPECT_EQ(version > 7 ? "F2" : "keep", s.General.FurtherTexts[2]);
    EXPECT_EQ(version > 7 ? "011" : "keepP", s.General.IntlPrefix);
    EXPECT_EQ(version > 7 ? "41" : "49", s.General.CountryCode);
    // "722" is the builder's number for entry 2, slot 2: 700 + 10 * 2 + 2.
    EXPECT_EQ(version > 4 ? "722" : "keepT", s.Msn.GetCell(2, 2));
    EXPECT_EQ(version >= 2 ? "P19" : "keepM", s.Msn.FurtherTexts[19]);
    EXPECT_EQ(version > 3 ? c.provider_block[9][0] : 'k', static_cast<char>(s.Provider.Blocks[9][0]));
    EXPECT_EQ(version > 4 ? std::vector<std::string>{"F\xC2\x81\xC2\x9D" "4"}
                          : std::vector<std::string>{"keep4"},
              s.Provider.List4);
    // The builder stores i * 3, so entry 63 is 189.
    EXPECT_EQ(version >= 7 ? 189u : 1234u, s.Provider.Table[63]);
    EXPECT_EQ(version > 8 ? "/w/2.wav" : "keepW", s.Files.Wave2);
  }
}

TEST_F(SettingsFileTest, TextPrefixForms) {
  // The lengths sit on either side of each change of form. 70000 is 0x11170, hence 70 11 01 00
  // behind the three FF bytes.
  struct Case {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, std::string(1, '\0')},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  // The company text comes after the version, two words, the four words of the window rectangle
  // and one more word, so its prefix starts at byte 32.
  constexpr size_t kCompanyOffset = 4 + 4 + 4 + 16 + 4;
  for (const Case& c : cases) {
    CSettings s = Offline();
    s.General.Company = std::string(c.length, 'a');
    s.SetzeGeaendert();
    ASSERT_TRUE(s.SchreibeDatei()) << c.length;
    std::string bytes = Slurp(path_);
    EXPECT_EQ(c.prefix, bytes.substr(kCompanyOffset, c.prefix.size())) << c.length;
    EXPECT_EQ(std::string(c.length, 'a'), bytes.substr(kCompanyOffset + c.prefix.size(), c.length));
    // A second store does the reading, so the text can only have come from the file.
    CSettings t = Offline();
    ASSERT_TRUE(t.LeseDatei()) << c.length;
    EXPECT_EQ(s.General.Company, t.General.Company) << c.length;
  }
  // A reader takes the long form for a short text too.
  FileContent content;
  std::string file = BuildSettingsFile(8, content);
  Bytes b;
  b.Text(content.company);
  // Searching for prefix and text together makes the match start at the length byte, which is what
  // gets replaced.
  size_t at = file.find(b.str());
  ASSERT_NE(std::string::npos, at);
  // The company has 12 bytes, so the single byte 0C becomes FF 0C 00. The file grows by two bytes
  // and the rest moves along.
  file.replace(at, 1, std::string("\xFF\x0C\x00", 3));
  Spit(path_, file);
  CSettings t = Offline();
  EXPECT_TRUE(t.LeseDatei());
  EXPECT_EQ("Firma M\xC3\xBCller", t.General.Company);
}

TEST_F(SettingsFileTest, TheLastMsnTableCopyWins) {
  FileContent c;
  // Overwrites the "700" of entry 0, slot 0 with as many characters, so the table keeps its 240
  // bytes. Copy 3 gets a different number, to show that a differing copy in the middle has no
  // effect.
  c.msn_table[9].replace(0, 3, "999");
  c.msn_table[3].replace(0, 3, "333");
  Spit(path_, BuildSettingsFile(8, c));
  CSettings s = Offline();
  ASSERT_TRUE(s.LeseDatei());
  EXPECT_EQ("999", s.Msn.GetFirstNumber(0));
  // Written back, the table is there ten times, identical.
  s.SetzeGeaendert();
  ASSERT_TRUE(s.SchreibeDatei());
  std::string bytes = Slurp(path_);
  size_t copies = 0;
  // The search pattern contains "999", so a copy written back with 700 or 333 would not be
  // counted.
  for (size_t p = bytes.find(c.msn_table[9]); p != std::string::npos;
       p = bytes.find(c.msn_table[9], p + 1)) {
    ++copies;
  }
  EXPECT_EQ(10u, copies);
}

TEST_F(SettingsFileTest, AddressFileOnlyWhenItExists) {
  for (bool exists : {false, true}) {
    FileContent c;
    c.address_file = dir_ + "/book.dbf";
    // Makes sure the first round really runs without the file, whatever an earlier run may have
    // left.
    std::remove(c.address_file.c_str());
    if (exists) Spit(c.address_file, "");
    Spit(path_, BuildSettingsFile(8, c));
    CSettings s = Offline();
    s.Files.AddressFile = "/current/book.dbf";
    ASSERT_TRUE(s.LeseDatei());
    EXPECT_EQ(exists ? c.address_file : "/current/book.dbf", s.Files.AddressFile) << exists;
    // The path read replaces the one the file names.
    EXPECT_EQ(path_, s.Files.Configuration);
  }
}

// A file cut anywhere gives the defaults (the paths of Files stay as they
// were), false, and a store still marked modified.
TEST_F(SettingsFileTest, TruncatedAtEveryByteGivesTheDefaults) {
  FileContent c;
  const std::string full = BuildSettingsFile(8, c);
  CSettings expected = Offline();
  // The charge file path and the prefix are set alike in both stores, whereas the company is set
  // only in the store that reads. Equal bytes therefore mean that the company was dropped and the
  // path kept.
  expected.Files.ChargeFile = "/registry/Entgelte.dbf";
  expected.General.IntlPrefix = "00";
  const std::string expected_bytes = FormatSettingsFile(expected);
  // Length 0 is included: an empty file is a failure, unlike a missing one, which the next test
  // accepts.
  for (size_t len = 0; len < full.size(); ++len) {
    Spit(path_, full.substr(0, len));
    CSettings s = Offline();
    s.Files.ChargeFile = "/registry/Entgelte.dbf";
    s.General.IntlPrefix = "00";
    s.General.Company = "from the registry";
    ASSERT_FALSE(s.LeseDatei()) << len;
    EXPECT_EQ(1, s.modified) << len;
    ASSERT_EQ(expected_bytes, FormatSettingsFile(s)) << len;
  }
  // The loop stops one byte short of the full file; reading it whole shows that the cut caused the
  // failures.
  Spit(path_, full);
  CSettings s = Offline();
  EXPECT_TRUE(s.LeseDatei());
}

TEST_F(SettingsFileTest, MalformedAndMissingFiles) {
  // Nothing has been written to the path yet. A missing file counts as success and leaves the
  // settings as they are.
  CSettings missing = Offline();
  missing.General.Company = "kept";
  EXPECT_TRUE(missing.LeseDatei());
  EXPECT_EQ("kept", missing.General.Company);

  FileContent c;
  std::string file = BuildSettingsFile(8, c);
  Bytes b;
  b.Text(c.company);
  file.replace(file.find(b.str()), 1, "\xFF\xFE\xFF");  // a text of wide characters
  Spit(path_, file);
  CSettings s = Offline();
  s.General.Company = "from the registry";
  EXPECT_FALSE(s.LeseDatei());
  EXPECT_EQ("", s.General.Company);

  // A negative list count means no entries; the rest reads on.
  CSettings t = Offline();
  t.Provider.List5 = {"a"};
  t.SetzeGeaendert();
  ASSERT_TRUE(t.SchreibeDatei());
  std::string bytes = Slurp(path_);
  Bytes empty_list5, after;
  // Counts back from the end of the file: 64 table words (256), five empty version texts (5), four
  // restriction words (16) and ten zones of an empty name and two empty lists (90). The list
  // itself takes 4 + 2 bytes, so it starts 373 bytes before the end. The check below catches a
  // layout that no longer matches.
  size_t list5 = bytes.size() - (256 + 5 * 1 + 4 * 4 + 10 * (1 + 4 + 4)) - (4 + 2);
  ASSERT_EQ(std::string("\x01\x00\x00\x00\x01" "a", 6), bytes.substr(list5, 6));
  // The count becomes -1 and the entry "a" goes away with it, so the provider table follows
  // directly, as it would after an empty list.
  bytes.replace(list5, 6, std::string("\xFF\xFF\xFF\xFF", 4));
  Spit(path_, bytes);
  CSettings u = Offline();
  EXPECT_TRUE(u.LeseDatei());
  EXPECT_TRUE(u.Provider.List5.empty());
}

// Fails the n-th file-system change of a save for n = 1, 2, ... until a save
// passes: the file always holds the old or the new settings.
TEST_F(SettingsFileTest, FailedSaveKeepsTheOldFile) {
  CSettings s = Offline();
  s.General.Company = "old";
  s.SetzeGeaendert();
  ASSERT_TRUE(s.SchreibeDatei());
  const std::string old_bytes = Slurp(path_);
  // When n exceeds the number of changes a save makes, no fault is injected and the loop ends
  // through the success branch.
  for (int n = 1;; ++n) {
    s.General.Company = "new " + std::to_string(n);
    s.SetzeGeaendert();
    SetFileFaultForTesting(n, false);
    bool ok = s.SchreibeDatei();
    int faults = FileFaultsInjectedForTesting();
    // Injection has to stop before the file is read back, so that only the save is disturbed.
    SetFileFaultForTesting(0, false);
    CSettings r = Offline();
    ASSERT_TRUE(r.LeseDatei());
    if (faults == 0) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(s.General.Company, r.General.Company);
      break;
    }
    EXPECT_FALSE(ok) << n;
    // The mark has to outlast a failed save, because Serialize stores nothing without it.
    EXPECT_EQ(1, s.modified) << n;
    EXPECT_EQ(old_bytes, Slurp(path_)) << n;
    // Keeps the loop from running forever should a fault be reported for every n.
    ASSERT_LT(n, 20);
  }
  CSettings nowhere = Offline();
  nowhere.Files.Configuration = dir_ + "/no/such/folder/x.nbd";
  nowhere.SetzeGeaendert();
  EXPECT_FALSE(nowhere.SchreibeDatei());
  EXPECT_EQ(1, nowhere.modified);
}

TEST_F(SettingsFileTest, SerializeRunsOnlyWhileModified) {
  CSettings s = Offline();
  SettingsArchive out = SettingsArchive::ForStoring(8);
  s.Serialize(out);
  EXPECT_TRUE(out.bytes().empty());
  s.SetzeGeaendert();
  // The same archive is used again; the first call left it empty, so the version stands at its
  // very start.
  s.Serialize(out);
  EXPECT_EQ(std::string("\x08\x00\x00\x00", 4), out.bytes().substr(0, 4));
  EXPECT_EQ(0, s.modified);
}

}  // namespace
}  // namespace nb
