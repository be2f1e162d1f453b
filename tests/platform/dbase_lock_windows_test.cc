// The table engine's locks on Windows (LockFileEx) between processes: a
// second process of this program appends or holds the table while this one
// works on it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "nbcapi/platform/dbase_table.h"
#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb::dbase {
namespace {

const std::vector<FieldInfo> kFields = {{"KEY", 'C', 8, 0}, {"NUM", 'N', 6, 0}};
const TagDesc kTag = {"T_KEY", "KEY", "", false, false};
constexpr int kEach = 200;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Runs this program's test `test` in a new process with NB_DBASE_TABLE set
// to `table`; the process handle, or null.
HANDLE StartChild(const std::string& test, const std::string& table) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                     std::wstring(test.begin(), test.end());
  testing::ScopedEnv env("NB_DBASE_TABLE", table.c_str());  // inherited by the child
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return nullptr;
  }
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

DWORD WaitForChild(HANDLE child) {
  DWORD code = 99;
  if (::WaitForSingleObject(child, 60000) == WAIT_OBJECT_0) ::GetExitCodeProcess(child, &code);
  ::CloseHandle(child);
  return code;
}

// An event both processes name after the table.
std::wstring EventName(const std::string& table, const std::string& what) {
  std::wstring name = L"Local\\nbcapi-test-" + std::wstring(what.begin(), what.end()) + L"-";
  for (char c : table) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : L'_');
  return name;
}

class DbaseLockWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::PrivateWorld::Dir(
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "\\t.dbf";
  }
  void MakeTable() {
    ctx_.set_open_mode(OpenMode::kExclusive);
    auto t = Table::Create(&ctx_, path_, kFields);
    ASSERT_TRUE(t) << ctx_.error_code();
    ASSERT_TRUE(t->CreateIndex({kTag}));
    ctx_.set_open_mode(OpenMode::kShared);
  }
  static int Append(Table* t, const char* key) {
    if (t->AppendStart() != 0) return -1;
    std::copy_n(key, 8, t->GetField("KEY")->Ptr());
    return t->Append();
  }
  Context ctx_;
  std::string path_;
};

// The children: run only as a second process.
TEST_F(DbaseLockWindowsTest, ChildAppends) {
  const std::string table = Env("NB_DBASE_TABLE");
  if (table.empty()) GTEST_SKIP() << "the other process of TwoProcessesAppendingAtOnceLoseNothing";
  Context c;
  for (int i = 0; i < kEach; ++i) {
    auto t = Table::Open(&c, table);
    ASSERT_TRUE(t && t->OpenIndex()) << c.error_code();
    ASSERT_EQ(Append(t.get(), "child   "), 0);
  }
}

TEST_F(DbaseLockWindowsTest, ChildHoldsExclusively) {
  const std::string table = Env("NB_DBASE_TABLE");
  if (table.empty()) GTEST_SKIP() << "the other process of AnExclusiveHolderInAnotherProcess";
  Context c;
  c.set_open_mode(OpenMode::kExclusive);
  auto t = Table::Open(&c, table);
  ASSERT_TRUE(t) << c.error_code();
  HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(table, "ready").c_str());
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, EventName(table, "release").c_str());
  ASSERT_TRUE(ready && release);
  ::SetEvent(ready);
  ASSERT_EQ(::WaitForSingleObject(release, 60000), WAIT_OBJECT_0);
  ::CloseHandle(ready);
  ::CloseHandle(release);
}

TEST_F(DbaseLockWindowsTest, TwoProcessesAppendingAtOnceLoseNothing) {
  if (!Env("NB_DBASE_TABLE").empty()) GTEST_SKIP();
  MakeTable();
  HANDLE child = StartChild("DbaseLockWindowsTest.ChildAppends", path_);
  ASSERT_NE(child, nullptr);
  for (int i = 0; i < kEach; ++i) {
    auto t = Table::Open(&ctx_, path_);
    ASSERT_TRUE(t && t->OpenIndex()) << ctx_.error_code();
    ASSERT_EQ(Append(t.get(), "parent  "), 0);
  }
  ASSERT_EQ(WaitForChild(child), 0u);
  auto t = Table::Open(&ctx_, path_);
  ASSERT_TRUE(t);
  Index* idx = t->OpenIndex();
  ASSERT_TRUE(idx) << "the index stays valid: " << ctx_.error_code();
  t->SelectTag(idx->FindTag("T_KEY"));
  int parent = 0, children = 0;
  for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
    std::string key(reinterpret_cast<const char*>(t->GetField("KEY")->Ptr()), 8);
    (key == "child   " ? children : parent)++;
  }
  EXPECT_EQ(parent, kEach);
  EXPECT_EQ(children, kEach);
  EXPECT_EQ(t->RecCount(), 2 * kEach);
}

TEST_F(DbaseLockWindowsTest, AnExclusiveHolderInAnotherProcessKeepsEveryOpenOut) {
  if (!Env("NB_DBASE_TABLE").empty()) GTEST_SKIP();
  MakeTable();
  HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, EventName(path_, "ready").c_str());
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, EventName(path_, "release").c_str());
  ASSERT_TRUE(ready && release);
  HANDLE child = StartChild("DbaseLockWindowsTest.ChildHoldsExclusively", path_);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(::WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  EXPECT_FALSE(Table::Open(&ctx_, path_));
  EXPECT_EQ(ctx_.error_code(), kErrLock);
  ctx_.set_open_mode(OpenMode::kExclusive);
  EXPECT_FALSE(Table::Open(&ctx_, path_));
  ctx_.set_open_mode(OpenMode::kShared);
  ::SetEvent(release);
  EXPECT_EQ(WaitForChild(child), 0u);
  ctx_.set_error_code(0);
  EXPECT_TRUE(Table::Open(&ctx_, path_)) << ctx_.error_code();  // the lock went with the process
  ::CloseHandle(ready);
  ::CloseHandle(release);
}

}  // namespace
}  // namespace nb::dbase
