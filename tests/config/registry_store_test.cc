/*
 * Drives CRegistryStore against a per-user and a machine-wide hive file that belong to the running
 * test alone. Values are planted either through RegKey, below the store, or through the store's
 * own writers. Results are checked on two sides: what the store returns, and what the hive file on
 * disk holds when it is parsed afresh. The registry tests rely on SetUp having pointed the
 * environment at the private hives and given the store its model name before the first access; the
 * folder test builds stores of its own and swaps environment variables instead.
 */
#include "nbcapi/config/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/config/hive_fixture.h"

namespace nb {
namespace {

// The trailing backslash lets a section name be appended directly. The last part has to equal the
// model name given to the store in SetUp, or the store would look below a different key than
// PutUser writes to.
constexpr char kBase[] = "Software\\Kemlo\\Merak Quattro\\";

class RegistryStoreTest : public HiveFixture {
 protected:
  // The base SetUp goes first because it sets the hive paths in the environment, which have to be
  // in place before the store touches a key.
  void SetUp() override {
    HiveFixture::SetUp();
    store_.SetModelName("Merak Quattro");
  }
  // Goes through RegKey rather than the store, so a test can plant types and lengths that the
  // store's writers would not produce, such as a text without its zero. A failed ASSERT here
  // leaves only this helper; the calling test runs on.
  void PutUser(const std::string& section, const std::string& name, uint32_t type,
               const std::string& data) {
    RegKey key;
    ASSERT_EQ(kRegOk, RegKey::Create(HiveRoot::kCurrentUser, kBase + section, &key));
    ASSERT_EQ(kRegOk, key.SetValue(name, type, data));
  }
  CRegistryStore store_;
};

// An empty value and a missing one both leave the caller's default in place, and only the return
// code tells them apart: kRegOk against kRegNotFound.
TEST_F(RegistryStoreTest, TextReadKeepsItsDefaultForMissingAndEmptyValues) {
  PutUser("General", "Empty", kRegTypeSz, std::string(1, '\0'));
  PutUser("General", "Long", kRegTypeSz, std::string(300, 'z') + '\0');
  PutUser("General", "Unterminated", kRegTypeBinary, "abc");
  struct Case {
    const char* name;
    const char* section;
    const char* value;
    long rc;
    std::string text;
  } cases[] = {
      {"empty value", "General", "Empty", kRegOk, "default"},
      {"missing value", "General", "Nothing", kRegNotFound, "default"},
      {"missing key", "Nowhere", "Nothing", kRegNotFound, "default"},
      {"300 characters", "General", "Long", kRegOk, std::string(300, 'z')},
      {"no terminating zero", "General", "Unterminated", kRegOk, "abc"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since an untouched text is the expected outcome of three of them.
    std::string text = "default";
    EXPECT_EQ(c.rc, store_.ReadText(c.section, c.value, &text)) << c.name;
    EXPECT_EQ(c.text, text) << c.name;
  }
}

TEST_F(RegistryStoreTest, WrittenTextIsAStringWithItsZero) {
  ASSERT_EQ(kRegOk, store_.WriteText("General", "Company", "abc"));
  HiveValue v;
  ASSERT_TRUE(UserFileValue(std::string(kBase) + "General", "Company", &v));
  EXPECT_EQ(kRegTypeSz, v.type);
  // The explicit length 4 keeps the closing zero in the expected string; built from the literal
  // alone it would end after "abc".
  EXPECT_EQ(std::string("abc\0", 4), v.data);
}

// A failed read leaves the buffer as the caller filled it, and those same bytes are then written
// to the hive as a binary value. The buffer is therefore both output and default, and its content
// carries over from one step of this test to the next.
TEST_F(RegistryStoreTest, BinaryReadWithDefaultRepairsTheRegistry) {
  uint8_t buffer[4] = {1, 1, 1, 1};
  EXPECT_EQ(kRegNotFound, store_.ReadBinaryWithDefault("CtrlGeneral", "CLIP", buffer, 4));
  EXPECT_EQ(std::string("\x01\x01\x01\x01"), std::string(reinterpret_cast<char*>(buffer), 4));
  HiveValue v;
  ASSERT_TRUE(UserFileValue(std::string(kBase) + "CtrlGeneral", "CLIP", &v));
  EXPECT_EQ(kRegTypeBinary, v.type);
  EXPECT_EQ(std::string("\x01\x01\x01\x01"), v.data);

  // A value of the right size is read; one too large counts as failed and is
  // replaced by the default.
  PutUser("CtrlGeneral", "CLIR", kRegTypeBinary, std::string("\x00\x02\x03\x04", 4));
  EXPECT_EQ(kRegOk, store_.ReadBinaryWithDefault("CtrlGeneral", "CLIR", buffer, 4));
  EXPECT_EQ(std::string("\x00\x02\x03\x04", 4), std::string(reinterpret_cast<char*>(buffer), 4));
  // Five bytes do not fit the buffer of four. The buffer still holds 00 02 03 04 from the CLIR
  // read, so that is the default which replaces "12345" on disk.
  PutUser("CtrlGeneral", "COLP", kRegTypeBinary, "12345");
  EXPECT_EQ(kRegMoreData, store_.ReadBinaryWithDefault("CtrlGeneral", "COLP", buffer, 4));
  EXPECT_EQ(std::string("\x00\x02\x03\x04", 4), std::string(reinterpret_cast<char*>(buffer), 4));
  ASSERT_TRUE(UserFileValue(std::string(kBase) + "CtrlGeneral", "COLP", &v));
  EXPECT_EQ(std::string("\x00\x02\x03\x04", 4), v.data);
}

TEST_F(RegistryStoreTest, DwordReads) {
  PutUser("CtrlGeneral", "Port", kRegTypeDword, std::string("\x03\x00\x00\x00", 4));
  // Two bytes overwrite only the start of the caller's DWORD. In little-endian memory 0xAABBCCDD
  // is DD CC BB AA, and 05 00 laid over it gives 05 00 BB AA, which is 0xAABB0005.
  PutUser("CtrlGeneral", "Short", kRegTypeBinary, std::string("\x05\x00", 2));
  PutUser("CtrlGeneral", "Long", kRegTypeBinary, "12345678");
  struct Case {
    const char* name;
    const char* value;
    bool with_default;
    long rc;
    uint32_t result;
  } cases[] = {
      {"present", "Port", false, kRegOk, 3},
      {"missing", "Nothing", false, kRegNotFound, 0xAABBCCDD},
      {"missing with default", "Nothing", true, kRegNotFound, 0xAABBCCDD},
      {"two bytes replace the low bytes", "Short", false, kRegOk, 0xAABB0005},
      {"too large", "Long", false, kRegMoreData, 0xAABBCCDD},
      {"too large with default", "Long", true, kRegMoreData, 0xAABBCCDD},
  };
  for (const Case& c : cases) {
    // The start value has four different bytes, so a partial overwrite shows exactly which of them
    // changed.
    uint32_t value = 0xAABBCCDD;
    long rc = c.with_default ? store_.ReadDwordWithDefault("CtrlGeneral", c.value, &value)
                             : store_.ReadDword("CtrlGeneral", c.value, &value);
    EXPECT_EQ(c.rc, rc) << c.name;
    EXPECT_EQ(c.result, value) << c.name;
  }
  ASSERT_EQ(kRegOk, store_.WriteDword("CtrlGeneral", "Answer", 0x01020304));
  HiveValue v;
  ASSERT_TRUE(UserFileValue(std::string(kBase) + "CtrlGeneral", "Answer", &v));
  EXPECT_EQ(kRegTypeDword, v.type);
  // The number is stored low byte first: 0x01020304 becomes 04 03 02 01.
  EXPECT_EQ(std::string("\x04\x03\x02\x01"), v.data);
}

TEST_F(RegistryStoreTest, MachineWideValuesWhereTheUserMayNotWrite) {
  // Both values must be written before the denial below, which makes later machine-wide writes
  // fail.
  ASSERT_EQ(kRegOk, store_.WriteMachineText("General", "StdDialling", "0"));
  ASSERT_EQ(kRegOk, store_.WriteMachineDword("CtrlGeneral", "GeraeteTyp1", 7));
  HiveValue v;
  ASSERT_TRUE(MachineFileValue(std::string(kBase) + "General", "StdDialling", &v));
  DenyMachineWrites();
  std::string text;
  EXPECT_EQ(kRegOk, store_.ReadMachineText("General", "StdDialling", &text));
  EXPECT_EQ("0", text);
  // DWORDs are opened with full access, which the user lacks.
  uint32_t value = 1;
  EXPECT_EQ(kRegAccessDenied, store_.ReadMachineDword("CtrlGeneral", "GeraeteTyp1", &value));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(kRegAccessDenied, store_.WriteMachineDword("CtrlGeneral", "GeraeteTyp1", 5));
  EXPECT_EQ(kRegAccessDenied, store_.WriteMachineText("MSN", "MSN00", ""));
  // A refused machine-wide write must not end up in the per-user hive. Files\LcrFile is the
  // exception, covered by the next test.
  EXPECT_FALSE(UserFileValue(std::string(kBase) + "MSN", "MSN00", &v));
}

TEST_F(RegistryStoreTest, LcrFileFallsBackToThePerUserHive) {
  DenyMachineWrites();
  ASSERT_EQ(kRegOk, store_.WriteMachineText("Files", "LcrFile", "/data/Merak Quattro.lcr"));
  HiveValue v;
  ASSERT_TRUE(UserFileValue(std::string(kBase) + "Files", "LcrFile", &v));
  EXPECT_EQ(std::string("/data/Merak Quattro.lcr") + '\0', v.data);
  std::string text;
  // The lower-case names find the value written as "Files" and "LcrFile", so the lookup ignores
  // case on the fallback path too.
  EXPECT_EQ(kRegOk, store_.ReadMachineText("files", "lcrfile", &text));
  EXPECT_EQ("/data/Merak Quattro.lcr", text);
  // A machine-wide value, where one exists, comes first.
  DenyWritesForTesting("");
  ASSERT_EQ(kRegOk, store_.WriteMachineText("Files", "LcrFile", "/etc/site.lcr"));
  EXPECT_EQ(kRegOk, store_.ReadMachineText("Files", "LcrFile", &text));
  EXPECT_EQ("/etc/site.lcr", text);
  // Nothing anywhere: the read fails and the text stays.
  DenyMachineWrites();
  // Another model name moves the lookup to keys that nothing has been written below, so neither
  // hive can answer.
  store_.SetModelName("Datis K200 DSL");
  text = "kept";
  EXPECT_EQ(kRegNotFound, store_.ReadMachineText("Files", "LcrFile", &text));
  EXPECT_EQ("kept", text);
}

TEST_F(RegistryStoreTest, DeleteUserTreeRemovesOnlyUser) {
  // Deleting a tree that does not exist counts as success, so callers need not check for it first.
  EXPECT_EQ(kRegOk, store_.DeleteUserTree());  // nothing there yet
  // Nested keys make the deletion recursive: removing "User" has to take A and B along.
  PutUser("User\\A\\B", "x", kRegTypeSz, std::string("1\0", 2));
  PutUser("User", "y", kRegTypeSz, std::string("2\0", 2));
  PutUser("General", "Name", kRegTypeSz, std::string("3\0", 2));
  EXPECT_EQ(kRegOk, store_.DeleteUserTree());
  RegKey key;
  EXPECT_EQ(kRegNotFound, RegKey::Open(HiveRoot::kCurrentUser, std::string(kBase) + "User",
                                       RegAccess::kRead, &key));
  HiveValue v;
  EXPECT_TRUE(UserFileValue(std::string(kBase) + "General", "Name", &v));
}

TEST_F(RegistryStoreTest, FoldersFollowTheXdgFolders) {
  const std::string config = dir_ + "/cfg", data = dir_ + "/share", home = dir_ + "/home";
  // The old values are copied into strings because setenv may invalidate what getenv returned. All
  // three variables must be set here, as a string cannot be built from a null pointer.
  std::string old_config = std::getenv("XDG_CONFIG_HOME"), old_data = std::getenv("XDG_DATA_HOME"),
              old_home = std::getenv("HOME");
  struct Case {
    const char* name;
    const char* xdg_config;
    const char* xdg_data;
    const char* home;
    std::string settings;
    std::string data;
  } cases[] = {
      {"XDG folders", config.c_str(), data.c_str(), home.c_str(), config + "/Merak Quattro/",
       data + "/Merak Quattro/"},
      {"defaults below HOME", nullptr, nullptr, home.c_str(), home + "/.config/Merak Quattro/",
       home + "/.local/share/Merak Quattro/"},
      {"relative XDG folders are ignored", "rel", "rel", home.c_str(),
       home + "/.config/Merak Quattro/", home + "/.local/share/Merak Quattro/"},
      {"nothing to go on", nullptr, nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // A null pointer removes the variable, which is a different case from setting it to an empty
    // text.
    auto set = [](const char* name, const char* value) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    };
    set("XDG_CONFIG_HOME", c.xdg_config);
    set("XDG_DATA_HOME", c.xdg_data);
    set("HOME", c.home);
    // A new store for each case keeps folders found in the previous one from passing for a result.
    CRegistryStore store;
    store.SetModelName("Merak Quattro");
    store.DetermineFolders();
    EXPECT_EQ(c.settings, store.SettingsFolder()) << c.name;
    EXPECT_EQ(c.data, store.DataFolder()) << c.name;
    struct stat st;
    // The test creates none of these folders itself, so finding them on disk shows that
    // DetermineFolders made them.
    for (const std::string& folder : {c.settings, c.data}) {
      if (folder.empty()) continue;
      EXPECT_EQ(0, stat(folder.c_str(), &st)) << c.name << " " << folder;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
    }
  }
  // The environment is shared by the whole process, so it is put back for the tests that follow.
  // The checks above are EXPECTs, which do not return early and skip this.
  setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
  setenv("XDG_DATA_HOME", old_data.c_str(), 1);
  setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
}  // namespace nb
