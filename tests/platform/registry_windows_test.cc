// The registry twin on Windows: the system's registry through RegKey, checked
// against what the wide-character calls themselves find there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "nbcapi/config/registry_store.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/support/real_machine_root_windows.h"

namespace nb {
namespace {

// "Müller – Straße": two umlauts, an en dash and a sharp s.
const char kUtf8Text[] = "M\xC3\xBCller \xE2\x80\x93 Stra\xC3\x9F" "e";
const wchar_t kWideText[] = L"M\u00FCller \u2013 Stra\u00DFe";
const char kUtf8Name[] = "Gr\xC3\xB6\xC3\x9F" "e";  // "Größe"
const wchar_t kWideName[] = L"Gr\u00F6\u00DFe";

// Every test works below a key of its own, removed afterwards (the prefix's
// registry is shared by every test program).
class RegistryWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also the store's model name: its base key is then ours.
    model_ = "Test-" + std::to_string(::GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    base_ = "Software\\Kemlo\\" + model_;
    wbase_ = std::wstring(base_.begin(), base_.end());
  }
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wbase_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, wbase_.c_str());
  }
  std::string model_;
  std::string base_;
  std::wstring wbase_;
};

TEST_F(RegistryWindowsTest, UmlautsAreUtf16InTheRegistryAndReadBackAsUtf8) {
  RegKey key;
  bool created = false;
  ASSERT_EQ(RegKey::Create(HiveRoot::kCurrentUser, base_ + "\\K\xC3\xBC" "che", &key, &created),
            kRegOk);
  EXPECT_TRUE(created);
  ASSERT_EQ(key.SetString(kUtf8Name, kUtf8Text), kRegOk);

  // What Windows holds: the UTF-16 name and text with its terminating zero.
  std::wstring path = wbase_ + L"\\K\u00FCche";
  wchar_t data[64] = {};
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), kWideName, RRF_RT_ANY, &type, data,
                           &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(data), kWideText);
  EXPECT_EQ(size, sizeof kWideText);

  // A value written by another program with the wide calls reads as UTF-8.
  HKEY raw;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &raw),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(raw, L"Andere", 0, REG_SZ, reinterpret_cast<const BYTE*>(kWideText),
                             sizeof kWideText),
            ERROR_SUCCESS);
  ::RegCloseKey(raw);
  uint32_t t = 0;
  std::string text;
  ASSERT_EQ(key.QueryValue("andere", &t, &text), kRegOk);  // names compare without case
  EXPECT_EQ(t, kRegTypeSz);
  EXPECT_EQ(text, std::string(kUtf8Text) + '\0');

  std::string name;
  ASSERT_EQ(key.EnumValue(0, &name), kRegOk);
  EXPECT_TRUE(name == kUtf8Name || name == "Andere") << name;
  RegKey parent;
  ASSERT_EQ(RegKey::Open(HiveRoot::kCurrentUser, base_, RegAccess::kRead, &parent), kRegOk);
  ASSERT_EQ(parent.EnumKey(0, &name), kRegOk);
  EXPECT_EQ(name, "K\xC3\xBC" "che");
  EXPECT_EQ(parent.EnumKey(1, &name), kRegNoMoreItems);
}

TEST_F(RegistryWindowsTest, ResultCodesAreTheHives) {
  RegKey key;
  ASSERT_EQ(RegKey::Create(HiveRoot::kCurrentUser, base_, &key), kRegOk);
  ASSERT_EQ(key.SetString("Name", kUtf8Text), kRegOk);
  ASSERT_EQ(key.SetDword("Port", 0x01020304), kRegOk);
  const uint8_t clip[4] = {1, 1, 1, 1};
  ASSERT_EQ(key.SetValue("CLIP", kRegTypeBinary,
                         std::string_view(reinterpret_cast<const char*>(clip), 4)),
            kRegOk);

  // More data: the size needed is the UTF-8 text's with its zero.
  const uint32_t utf8_size = sizeof kUtf8Text;  // with the zero
  char small[4] = {'x', 'x', 'x', 'x'};
  uint32_t size = sizeof small;
  EXPECT_EQ(key.QueryValue("Name", nullptr, small, &size), kRegMoreData);
  EXPECT_EQ(size, utf8_size);
  EXPECT_EQ(std::string(small, 4), "xxxx");  // untouched
  char big[64];
  size = sizeof big;
  EXPECT_EQ(key.QueryValue("Name", nullptr, big, &size), kRegOk);
  EXPECT_EQ(size, utf8_size);
  EXPECT_STREQ(big, kUtf8Text);
  size = 0;
  EXPECT_EQ(key.QueryValue("Name", nullptr, nullptr, &size), kRegOk);
  EXPECT_EQ(size, utf8_size);

  uint32_t type = 0, dword = 0;
  size = 4;
  EXPECT_EQ(key.QueryValue("Port", &type, &dword, &size), kRegOk);
  EXPECT_EQ(type, kRegTypeDword);
  EXPECT_EQ(dword, 0x01020304u);
  std::string bytes;
  EXPECT_EQ(key.QueryValue("CLIP", &type, &bytes), kRegOk);
  EXPECT_EQ(type, kRegTypeBinary);
  EXPECT_EQ(bytes, std::string("\x01\x01\x01\x01", 4));

  // Not found: a value, a key.
  EXPECT_EQ(key.QueryValue("Fehlt", nullptr, &bytes), kRegNotFound);
  EXPECT_EQ(key.DeleteValue("Fehlt"), kRegNotFound);
  RegKey missing;
  EXPECT_EQ(RegKey::Open(HiveRoot::kCurrentUser, base_ + "\\Fehlt", RegAccess::kRead, &missing),
            kRegNotFound);
  EXPECT_FALSE(missing.valid());

  // Access denied: a write through a key opened for reading; deleting a key
  // that has subkeys.
  RegKey reading;
  ASSERT_EQ(RegKey::Open(HiveRoot::kCurrentUser, base_, RegAccess::kRead, &reading), kRegOk);
  EXPECT_EQ(reading.SetDword("Port", 7), kRegAccessDenied);
  RegKey child;
  ASSERT_EQ(RegKey::Create(HiveRoot::kCurrentUser, base_ + "\\A\\B", &child), kRegOk);
  EXPECT_EQ(key.DeleteKey("A"), kRegAccessDenied);
  EXPECT_EQ(key.DeleteTree("A"), kRegOk);
  EXPECT_EQ(child.SetDword("X", 1), kRegKeyDeleted);

  // The value goes; a second delete finds nothing.
  EXPECT_EQ(key.DeleteValue("port"), kRegOk);
  EXPECT_EQ(key.QueryValue("Port", nullptr, &bytes), kRegNotFound);
}

// A 32-bit library on 64-bit Windows sees the 32-bit view of
// HKEY_LOCAL_MACHINE\Software (Wow6432Node) for reads and writes alike: it
// reads what it wrote. A 64-bit one writes the 64-bit view.
TEST_F(RegistryWindowsTest, MachineWideValuesStayInThisBitnesssView) {
  testing::RealMachineRoot real;
  RegKey key;
  ASSERT_EQ(RegKey::Create(HiveRoot::kLocalMachine, base_, &key), kRegOk);
  ASSERT_EQ(key.SetString("Ansicht", kUtf8Text), kRegOk);
  std::string back;
  ASSERT_EQ(key.QueryValue("Ansicht", nullptr, &back), kRegOk);
  EXPECT_EQ(back, std::string(kUtf8Text) + '\0');

  BOOL wow64 = FALSE;
  ::IsWow64Process(::GetCurrentProcess(), &wow64);
  const bool is_32bit_on_64 = sizeof(void*) == 4 && wow64;
  auto seen_in = [&](REGSAM view) {
    wchar_t data[64];
    DWORD size = sizeof data;
    return ::RegGetValueW(HKEY_LOCAL_MACHINE, wbase_.c_str(), L"Ansicht",
                          RRF_RT_REG_SZ | (view == KEY_WOW64_64KEY ? RRF_SUBKEY_WOW6464KEY
                                                                   : RRF_SUBKEY_WOW6432KEY),
                          nullptr, data, &size) == ERROR_SUCCESS;
  };
  struct Cleanup {
    RegKey& key;
    const std::wstring& base;
    ~Cleanup() {
      key.DeleteTree("");
      ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, base.c_str());
    }
  } cleanup{key, wbase_};
  if (sizeof(void*) == 4 && !is_32bit_on_64) GTEST_SKIP() << "32-bit Windows has one view";
  EXPECT_EQ(seen_in(KEY_WOW64_32KEY), sizeof(void*) == 4);
  EXPECT_EQ(seen_in(KEY_WOW64_64KEY), sizeof(void*) == 8);
  if (is_32bit_on_64) {
    // The 64-bit view names the same value below Wow6432Node.
    const std::wstring redirected =
        L"Software\\Wow6432Node\\" + wbase_.substr(std::wstring(L"Software\\").size());
    wchar_t data[64];
    DWORD size = sizeof data;
    EXPECT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, redirected.c_str(), L"Ansicht",
                             RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, data, &size),
              ERROR_SUCCESS);
  }
}

// The store's machine-wide "Files"\"LcrFile" goes to the per-user key where
// Windows refuses the machine-wide write. The refusal is real: the machine
// key gets a security descriptor that lets everyone read only.
TEST_F(RegistryWindowsTest, MachineWideWriteRefusedFallsBackToTheUser) {
  const std::wstring machine = wbase_ + L"\\Files";
  HKEY made;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &made, nullptr),
            ERROR_SUCCESS);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                         &everyone));
  alignas(8) char acl_buf[256];
  PACL acl = reinterpret_cast<PACL>(acl_buf);
  ASSERT_TRUE(::InitializeAcl(acl, sizeof acl_buf, ACL_REVISION));
  ASSERT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone));
  SECURITY_DESCRIPTOR sd;
  ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  LONG set = ::RegSetKeySecurity(made, DACL_SECURITY_INFORMATION, &sd);
  ::RegCloseKey(made);
  ::FreeSid(everyone);
  ASSERT_EQ(set, ERROR_SUCCESS);
  struct Cleanup {
    std::wstring machine, base;
    ~Cleanup() {
      ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, machine.c_str());
      ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, base.c_str());
    }
  } cleanup{machine, wbase_};

  HKEY probe = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), 0, KEY_ALL_ACCESS, &probe) ==
      ERROR_SUCCESS) {
    ::RegCloseKey(probe);
    GTEST_SKIP() << "this system grants the write despite the key's security descriptor";
  }

  CRegistryStore store;
  store.SetModelName(model_);
  ASSERT_EQ(store.BaseKey(), base_ + "\\");
  // Any other machine-wide value reports the refusal.
  EXPECT_EQ(store.WriteMachineText("Files", "Anderes", "x"), kRegAccessDenied);
  EXPECT_EQ(store.WriteMachineDword("Files", "Zahl", 1), kRegAccessDenied);
  // LcrFile lands per user and reads back through the machine-wide read.
  EXPECT_EQ(store.WriteMachineText("Files", "LcrFile", kUtf8Text), kRegOk);
  wchar_t data[64] = {};
  DWORD size = sizeof data;
  EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, machine.c_str(), L"LcrFile", RRF_RT_REG_SZ, nullptr,
                           data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(data), kWideText);
  size = sizeof data;
  EXPECT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, machine.c_str(), L"LcrFile", RRF_RT_ANY, nullptr,
                           data, &size),
            ERROR_FILE_NOT_FOUND);
  std::string back;
  EXPECT_EQ(store.ReadMachineText("Files", "LcrFile", &back), kRegOk);
  EXPECT_EQ(back, kUtf8Text);
}

}  // namespace
}  // namespace nb
