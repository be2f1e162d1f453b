// The file twins on Windows: replacement while other handles read, UTF-8
// paths with umlauts, the folders of the shell, the system's error texts and
// version facts.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/common/file_utils.h"
#include "nbcapi/common/system_environment.h"
#include "nbcapi/config/registry_store.h"
#include "nbcapi/platform/binary_location.h"
#include "nbcapi/platform/dbase_io.h"
#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/file_system.h"
#include "nbcapi/platform/system_facts.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

std::wstring Wide(const std::string& utf8) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::string ReadThrough(dbase::FileHandle file, size_t size) {
  std::string out(size, '\0');
  if (!dbase::PreadAll(file, out.data(), size, 0)) return "<read failed>";
  return out;
}

class FilesWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder with an umlaut in its name, as a user's may have.
    dir_ = testing::PrivateWorld::Dir(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
        "-M\xC3\xBCller");
  }
  std::string dir_;
};

TEST_F(FilesWindowsTest, ReplacementWhileAnotherHandleReads) {
  const std::string path = dir_ + "\\Anrufe \xC3\xA4.dat";  // "Anrufe ä.dat"
  ASSERT_EQ(ReplaceFileAtomically(path, "old content", kKeepModeElsePrivate), 0);
  ASSERT_NE(::GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES)
      << "the UTF-8 name is not the file's UTF-16 name";

  // A handle of ours (the table engine's share mode) stays open and reads
  // while the file is replaced twice.
  dbase::FileHandle reader;
  ASSERT_EQ(dbase::OpenFile(path, dbase::FileAccess::kRead, dbase::FileCreation::kExisting,
                            &reader),
            dbase::OpenResult::kOpened);
  EXPECT_EQ(ReadThrough(reader, 11), "old content");
  ASSERT_EQ(ReplaceFileAtomically(path, "new content", kKeepModeElsePrivate), 0);
  ASSERT_EQ(ReplaceFileAtomically(path, "newer content", kKeepModeElsePrivate), 0);
  EXPECT_EQ(ReadThrough(reader, 11), "old content");  // the old file, whole
  std::string now;
  ASSERT_EQ(ReadWholeFile(path, &now), 0);
  EXPECT_EQ(now, "newer content");
  EXPECT_TRUE(dbase::CloseFile(reader));

  // The debug log's stream open for writing does not stop it either.
  int error = 0;
  std::FILE* log = platform::OpenForWritingNoTruncate(path, &error);
  ASSERT_NE(log, nullptr) << error;
  ASSERT_EQ(ReplaceFileAtomically(path, "third", kKeepModeElsePrivate), 0);
  std::fclose(log);
  ASSERT_EQ(ReadWholeFile(path, &now), 0);
  EXPECT_EQ(now, "third");

  // Only these names are left: no temporary file stayed behind.
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir_, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Anrufe \xC3\xA4.dat");
  EXPECT_EQ(entries[0].kind, platform::PathKind::kFile);
}

TEST_F(FilesWindowsTest, AForeignHandleThatRefusesDeletionKeepsTheOldFile) {
  const std::string path = dir_ + "\\held.txt";
  ASSERT_EQ(ReplaceFileAtomically(path, "kept", kKeepModeElsePrivate), 0);
  // Another program holding the file without FILE_SHARE_DELETE.
  HANDLE foreign = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(foreign, INVALID_HANDLE_VALUE);
  int rc = ReplaceFileAtomically(path, "lost?", kKeepModeElsePrivate);
  ::CloseHandle(foreign);
  EXPECT_NE(rc, 0);
  std::string now;
  ASSERT_EQ(ReadWholeFile(path, &now), 0);
  EXPECT_EQ(now, "kept");
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir_, &entries));
  ASSERT_EQ(entries.size(), 1u) << "left behind: " << entries.back().name;
  // The reason is the system's own text for that error.
  EXPECT_FALSE(platform::SystemErrorText(rc).empty());
}

TEST_F(FilesWindowsTest, PathsUseBackslashesAndCreateEveryPrefix) {
  EXPECT_EQ(platform::PathSeparator(), '\\');
  EXPECT_EQ(JoinPath("C:\\Daten", "Anrufe.dbf"), "C:\\Daten\\Anrufe.dbf");
  EXPECT_EQ(JoinPath("C:\\Daten\\", "\\Anrufe.dbf"), "C:\\Daten\\\\Anrufe.dbf");
  EXPECT_EQ(JoinPath("C:\\Daten", ""), "C:\\Daten");
  CreateDirectories(dir_ + "\\A\\\\B\\C\\file.txt");
  EXPECT_EQ(platform::KindOf(dir_ + "\\A\\B\\C"), platform::PathKind::kDirectory);
  EXPECT_EQ(platform::KindOf(dir_ + "\\A\\B\\C\\file.txt"), platform::PathKind::kMissing);
  EXPECT_TRUE(IsDirectory(dir_ + "\\nirgends"));
  EXPECT_FALSE(FileExists(dir_ + "\\nirgends"));
  ASSERT_EQ(ReplaceFileAtomically(dir_ + "\\A\\B\\C\\\xC3\xBC.lcr", "x", kKeepFileMode), 0);
  EXPECT_EQ(FindFile(dir_, "\xC3\xBC.lcr"), dir_ + "\\A\\B\\C\\\xC3\xBC.lcr");
}

TEST_F(FilesWindowsTest, FoldersAreTheShellsWithTheProductSubPath) {
  const std::string model = "Merak Quattro";
  wchar_t appdata[MAX_PATH], common[MAX_PATH];
  ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appdata), S_OK);
  ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
  CRegistryStore store;
  store.SetModelName(model);
  store.DetermineFolders();
  EXPECT_EQ(store.SettingsFolder(), Narrow(appdata) + "\\" + model + "\\");
  EXPECT_EQ(store.DataFolder(), Narrow(common) + "\\" + model + "\\");
  EXPECT_EQ(platform::KindOf(store.SettingsFolder()), platform::PathKind::kDirectory);
  EXPECT_EQ(platform::KindOf(store.DataFolder()), platform::PathKind::kDirectory);
  ::RemoveDirectoryW(Wide(store.SettingsFolder()).c_str());
  ::RemoveDirectoryW(Wide(store.DataFolder()).c_str());
}

TEST(SystemFactsWindowsTest, VersionAndCountryComeFromTheSystem) {
  platform::KernelVersion v = platform::QueryKernelVersion();
  ASSERT_TRUE(v.known);
  EXPECT_EQ(v.name, "Windows");
  EXPECT_EQ(v.platform_id, VER_PLATFORM_WIN32_NT);
  EXPECT_TRUE(v.extended);
  // The kernel's shared data page holds the true version, whatever a
  // manifest or a compatibility shim would make the version calls say.
  const auto* shared = reinterpret_cast<const volatile ULONG*>(0x7FFE0000);
  EXPECT_EQ(static_cast<ULONG>(v.major), shared[0x26C / 4]);
  EXPECT_EQ(static_cast<ULONG>(v.minor), shared[0x270 / 4]);
  CSystemEnvironment env;
  EXPECT_EQ(env.IsNTFamily(), v.major == 4 || v.major == 5);
  EXPECT_FALSE(env.IsWin9x());

  // The calling code of the user's country.
  wchar_t iso[8] = {};
  ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, iso, 8), 0);
  const struct {
    const wchar_t* iso;
    int code;
  } known[] = {{L"DE", 49}, {L"AT", 43}, {L"CH", 41}, {L"US", 1}, {L"GB", 44}, {L"FR", 33}};
  for (const auto& k : known) {
    if (std::wstring(iso) == k.iso) {
      EXPECT_EQ(env.CountryCode(), k.code);
      EXPECT_EQ(env.CountryCodeText(), std::to_string(k.code));
      return;
    }
  }
  GTEST_SKIP() << "no expected calling code for this country";
}

int FunctionOfThisProgram() { return 42; }

// The folder of a module, as the loader names it.
std::string FolderOf(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring p(path, n);
  return Narrow(p.substr(0, p.find_last_of(L'\\')));
}

TEST(BinaryLocationWindowsTest, NamesTheFolderOfTheProgramOrLibraryHoldingTheCode) {
  EXPECT_EQ(platform::DirectoryOfBinaryContaining(
                reinterpret_cast<const void*>(&FunctionOfThisProgram)),
            FolderOf(nullptr));
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  const void* in_kernel = reinterpret_cast<const void*>(::GetProcAddress(kernel, "GetTickCount"));
  EXPECT_EQ(platform::DirectoryOfBinaryContaining(in_kernel), FolderOf(kernel));
  EXPECT_NE(FolderOf(kernel), FolderOf(nullptr));
  int on_the_stack = 0;
  EXPECT_EQ(platform::DirectoryOfBinaryContaining(&on_the_stack), "");
}

TEST(SystemErrorTextWindowsTest, IsTheSystemsMessage) {
  wchar_t* text = nullptr;
  ASSERT_GT(::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&text),
                             0, nullptr),
            0u);
  std::string expected = Narrow(text);
  ::LocalFree(text);
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r' ||
                               expected.back() == ' ')) {
    expected.pop_back();
  }
  EXPECT_EQ(platform::SystemErrorText(ENOENT), expected);
  EXPECT_FALSE(platform::SystemErrorText(ENOSPC).empty());
}

}  // namespace
}  // namespace nb
