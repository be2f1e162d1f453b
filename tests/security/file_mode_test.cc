// What the library creates for the user is readable by the user only: the
// settings file, the per-user hive, the call tables and the address book with
// their indexes, the LCR source and its compiled table, the music-on-hold
// block and the debug log. A file that already exists keeps its permissions
// when it is replaced.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/charge_list.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/common/debug_log.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_reporter.h"
#include "nbcapi/lcr/lcr_source.h"
#include "nbcapi/platform/registry_hive.h"
#include "nbcapi/update/update_file.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// Permissions of `path`, or -1 when it is missing.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Every file in `dir` (the writers may add an index beside a table).
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
  return files;
}

// Umask 022 as on a usual desktop: without the mend every file would be 0644.
class FileModeTest : public ::testing::Test {
 protected:
  void SetUp() override { old_ = ::umask(022); }
  void TearDown() override { ::umask(old_); }
  mode_t old_ = 0;
};

struct Writer {
  const char* name;
  // Writes into the empty folder `dir`; false when the write failed.
  std::function<bool(const std::string& dir)> write;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"settings file",
       [](const std::string& dir) {
         CSettings s("49", nullptr);
         s.Files.Configuration = dir + "/Datis K200 DSL.nbd";
         s.SetzeGeaendert();
         return s.SchreibeDatei();
       }},
      {"incoming call table",
       [](const std::string& dir) {
         CIncomingCallList list;
         CIncomingCall call;
         call.number = "0301234";
         return list.Open(dir + "/Anrufe.dbf") && list.Add(call);
       }},
      {"charge table",
       [](const std::string& dir) {
         CChargeList list;
         return list.Open(dir + "/Entgelte.dbf") && list.Add(CChargeRecord{});
       }},
      {"address book",
       [](const std::string& dir) {
         CAddrBook book;
         CAddrRecord r;
         r.display_name = "Müller";
         r.password = "geheim";
         return book.Open(dir + "/Adressen.dbf") && book.Add(r) == 0;
       }},
      {"LCR source and table",
       [](const std::string& dir) {
         CLcrSource source;
         source.SetName("K200 Externberechtigungen");
         source.AddProvider("Telvana", "", "0");
         source.AddArea("Berlin", "030", 2);
         source.FindOrAddTime("2").name = "Fern";
         return source.Save(dir + "/Extern.lcr") &&
                Make_LCRTable(dir + "/Extern.lcr", lcr::NullReporter()) == 0;
       }},
      {"music-on-hold block",
       [](const std::string& dir) {
         std::vector<uint8_t> samples(8000, 0x80);
         CUpdateFile moh(samples.data(), samples.size());
         moh.AddWaveUpdate();
         moh.AddEndRecords();
         return moh.WriteBlocks(dir + "/MOH.dat");
       }},
      {"debug log",
       [](const std::string& dir) {
         CDebugLog log;
         return log.Open(dir + "/debug.log") == 0;
       }},
  };
  return writers;
}

TEST_F(FileModeTest, NewFilesAreReadableByTheUserOnly) {
  for (const Writer& w : Writers()) {
    const std::string dir = testing::PrivateWorld::Dir(std::string("mode_") + w.name);
    ASSERT_TRUE(w.write(dir)) << w.name;
    std::vector<std::string> files = FilesIn(dir);
    EXPECT_FALSE(files.empty()) << w.name;
    for (const std::string& f : files) {
      EXPECT_EQ(ModeOf(f) & 077, 0) << w.name << ": " << f << " has mode " << std::oct << ModeOf(f);
    }
  }
}

TEST_F(FileModeTest, ReplacedFilesKeepTheirPermissions) {
  // The writers that replace a whole file; a table is changed in place and
  // keeps its mode anyway.
  for (const char* name : {"settings file", "LCR source and table", "music-on-hold block"}) {
    const std::string dir = testing::PrivateWorld::Dir(std::string("keep_") + name);
    const Writer* w = nullptr;
    for (const Writer& c : Writers()) {
      if (std::string(c.name) == name) w = &c;
    }
    ASSERT_TRUE(w && w->write(dir)) << name;
    for (const std::string& f : FilesIn(dir)) ASSERT_EQ(::chmod(f.c_str(), 0640), 0) << f;
    ASSERT_TRUE(w->write(dir)) << name;
    for (const std::string& f : FilesIn(dir)) EXPECT_EQ(ModeOf(f), 0640) << name << ": " << f;
  }
}

TEST_F(FileModeTest, UserHiveIsReadableByTheUserOnly) {
  RegKey key;
  ASSERT_EQ(RegKey::Create(HiveRoot::kCurrentUser, "Software\\Kemlo\\Mode", &key), kRegOk);
  ASSERT_EQ(key.SetString("x", "y"), kRegOk);
  EXPECT_EQ(ModeOf(HivePath(HiveRoot::kCurrentUser)) & 077, 0);
}

}  // namespace
}  // namespace nb
