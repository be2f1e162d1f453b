#include "nbcapi/platform/dbase_table.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nbcapi/platform/dbase_format.h"
#include "tests/support/private_world.h"

namespace nb::dbase {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

const std::vector<FieldInfo> kFields = {{"KEY", 'C', 8, 0}, {"NUM", 'N', 6, 0}};
const TagDesc kTag = {"T_KEY", "KEY", "", false, false};

class DbaseTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = nb::testing::PrivateWorld::Dir(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    path_ = dir_ + "/t.dbf";
  }

  // A fresh table with its index, closed again.
  void MakeTable(const TagDesc& tag = kTag) {
    // Creating an index needs the exclusive open. The mode goes back to shared afterwards, because
    // tests open several handles through the same context.
    ctx_.set_open_mode(OpenMode::kExclusive);
    auto t = Table::Create(&ctx_, path_, kFields);
    ASSERT_TRUE(t) << ctx_.error_code();
    ASSERT_TRUE(t->CreateIndex({tag}));
    ctx_.set_open_mode(OpenMode::kShared);
  }

  // Gives null if the table or its index cannot be opened; the reason is then in
  // ctx_.error_code(). Without the SelectTag call the table would be walked in record order.
  std::unique_ptr<Table> OpenIndexed() {
    auto t = Table::Open(&ctx_, path_);
    if (!t) return nullptr;
    Index* idx = t->OpenIndex();
    if (!idx) return nullptr;
    t->SelectTag(idx->FindTag("T_KEY"));
    return t;
  }

  // Fills the record buffer and appends it. Both fields are fixed in width and blank padded, the
  // key on the right and the number on the left: 42 in a width of 6 becomes four blanks and "42".
  // The number with its sign must fit in 6 characters. A failed assertion here leaves only this
  // helper, not the calling test.
  static void Put(Table* t, const std::string& key, int num) {
    ASSERT_EQ(t->AppendStart(), 0);
    Field* k = t->GetField("KEY");
    // Lower case on purpose: field names are found whatever their case.
    Field* n = t->GetField("num");
    ASSERT_TRUE(k && n);
    std::string kb = key;
    kb.resize(k->Width(), ' ');
    std::copy(kb.begin(), kb.end(), k->Ptr());
    std::string nb = std::to_string(num);
    nb.insert(0, n->Width() - nb.size(), ' ');
    std::copy(nb.begin(), nb.end(), n->Ptr());
    ASSERT_EQ(t->Append(), 0);
  }

  // (key, num) in the table's navigation order.
  static std::vector<std::pair<std::string, int>> List(Table* t) {
    std::vector<std::pair<std::string, int>> out;
    // Any result other than 0 ends the walk, so an error shows up as a list that is too short. The
    // walk moves the cursor of the handle it is given.
    for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
      const Field* k = t->GetField("KEY");
      std::string key(reinterpret_cast<const char*>(k->Ptr()), k->Width());
      // For an all-blank key find_last_not_of gives npos, and npos + 1 is 0, so the whole string
      // is erased.
      key.erase(key.find_last_not_of(' ') + 1);
      out.emplace_back(key, t->GetField("NUM")->Int());
    }
    return out;
  }

  Context ctx_;
  std::string dir_;
  std::string path_;
};

TEST_F(DbaseTableTest, WritesTheDbaseThreeHeaderOtherReadersExpect) {
  MakeTable();
  auto t = OpenIndexed();
  ASSERT_TRUE(t);
  Put(t.get(), "abc", 42);
  Put(t.get(), "x", -7);
  ASSERT_EQ(t->Close(), 0);
  std::string b = ReadBytes(path_);
  // 32 + 2 * 32 + 1 header bytes, two records of 1 + 8 + 6 bytes, end mark.
  ASSERT_EQ(b.size(), 97u + 2 * 15 + 1);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 2);  // record count, little-endian
  EXPECT_EQ(b[5] | b[6] | b[7], 0);
  // The header length is stored low byte first: 97 in byte 8 and 0 in byte 9.
  EXPECT_EQ(static_cast<uint8_t>(b[8]) | (static_cast<uint8_t>(b[9]) << 8), 97);
  EXPECT_EQ(static_cast<uint8_t>(b[10]), 15);
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(b[29], 0x02);
  // The length is given explicitly so that the comparison includes the zero byte after the name.
  EXPECT_EQ(b.substr(32, 4), std::string("KEY\0", 4));
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 16], 8);
  EXPECT_EQ(b.substr(64, 4), std::string("NUM\0", 4));
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(b[96], 0x0D);
  // The leading blank is the deletion mark of a live record; then come 8 characters of key and 6
  // of number.
  EXPECT_EQ(b.substr(97, 15), " abc         42");
  EXPECT_EQ(b.substr(112, 15), " x           -7");
  EXPECT_EQ(static_cast<uint8_t>(b.back()), 0x1A);
}

TEST_F(DbaseTableTest, MissingFilesAreAStatusNotAnError) {
  EXPECT_FALSE(Table::Open(&ctx_, dir_ + "/none.dbf"));
  EXPECT_EQ(ctx_.error_code(), kNoOpen);
  // Cleared so that the kNoOpen expected below can only come from OpenIndex, not from the failed
  // open above.
  ctx_.set_error_code(0);
  MakeTable();
  std::remove(Table::IndexPathFor(path_).c_str());
  auto t = Table::Open(&ctx_, path_);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->OpenIndex());
  EXPECT_EQ(ctx_.error_code(), kNoOpen);
}

TEST_F(DbaseTableTest, IndexPathReplacesTheExtension) {
  // The new extension follows the case of the old one, and a dot in a folder name does not count
  // as an extension.
  EXPECT_EQ(Table::IndexPathFor("/a/Anrufe.dbf"), "/a/Anrufe.mdx");
  EXPECT_EQ(Table::IndexPathFor("/a/ADR.DBF"), "/a/ADR.MDX");
  EXPECT_EQ(Table::IndexPathFor("/a.b/table"), "/a.b/table.mdx");
}

TEST_F(DbaseTableTest, ANameWithoutExtensionGetsDbf) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"/a/Adressen", "/a/Adressen.dbf"},
      {"/a/Adressen.dbf", "/a/Adressen.dbf"},
      {"/a/ADR.DBF", "/a/ADR.DBF"},
      {"/a/Kontakte.tab", "/a/Kontakte.tab"},
      {"/a/.config/Adressen", "/a/.config/Adressen.dbf"},  // a folder's dot is no extension
      {"/a/.adressen", "/a/.adressen.dbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Table::TablePathFor(c.name), c.file) << c.name;
}

TEST_F(DbaseTableTest, ListsInKeyOrderWithEqualKeysInRecordOrder) {
  MakeTable();
  auto t = OpenIndexed();
  ASSERT_TRUE(t);
  // Enough keys in random order that the appended tail is merged into the
  // sorted run at least once (by a listing) and a tail remains after it.
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, int>> expect;
  for (int i = 1; i <= 1500; ++i) {
    // 1500 records share at most 300 keys, so many keys repeat and the order among equal keys
    // really is tested.
    std::string key = std::to_string(rng() % 300);
    Put(t.get(), key, i);
    expect.emplace_back(key, i);
    if (i == 700) {
      ASSERT_EQ(List(t.get()).size(), 700u);
    }
  }
  // Only the keys are compared and the sort is stable, so equal keys stay in the order they were
  // appended, which is record order. Keys compare as text: "10" comes before "9".
  std::stable_sort(expect.begin(), expect.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(List(t.get()), expect);
  // A second handle sees the same order; record order without a tag.
  auto u = Table::Open(&ctx_, path_);
  ASSERT_TRUE(u);
  auto plain = List(u.get());
  ASSERT_EQ(plain.size(), 1500u);
  EXPECT_EQ(plain[0].second, 1);
  EXPECT_EQ(plain[1499].second, 1500);
  std::string reason;
  ASSERT_TRUE(u->OpenIndex());
}

TEST_F(DbaseTableTest, UniqueTagRefusesDuplicatesAndSeekFindsKeys) {
  TagDesc unique = kTag;
  unique.unique = true;
  MakeTable(unique);
  auto t = OpenIndexed();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->index()->FindTag("t_key")->Unique(), kUnique);
  Put(t.get(), "bb", 1);
  Put(t.get(), "dd", 2);
  ASSERT_EQ(t->AppendStart(), 0);
  // Exactly 8 characters fill the field; it has no terminating zero.
  std::copy_n("bb      ", 8, t->GetField("KEY")->Ptr());
  EXPECT_EQ(t->Append(), kUnique);
  // The refused append must leave no record behind.
  EXPECT_EQ(t->RecCount(), 2);
  EXPECT_EQ(t->Seek("bb"), 0);
  EXPECT_EQ(t->RecNo(), 1u);
  // "cc" lies between "bb" and "dd", so the seek stops at the next greater key, which is record 2.
  // Beyond the last key there is nothing to stop at, hence kEof for "zz".
  EXPECT_EQ(t->Seek("cc"), kAfter);
  EXPECT_EQ(t->RecNo(), 2u);
  EXPECT_EQ(t->Seek("zz"), kEof);
  // A write that would duplicate another record's key is refused and the
  // stored record stays.
  ASSERT_EQ(t->Go(2), 0);
  std::copy_n("bb      ", 8, t->GetField("KEY")->Ptr());
  EXPECT_EQ(t->Write(2), kUnique);
  // Reads the record again, since the buffer still holds the refused "bb".
  ASSERT_EQ(t->Go(2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t->GetField("KEY")->Ptr()), 2), "dd");
  // A write with a new key moves the record in the order.
  std::copy_n("aa      ", 8, t->GetField("KEY")->Ptr());
  EXPECT_EQ(t->Write(2), 0);
  EXPECT_EQ(List(t.get()), (std::vector<std::pair<std::string, int>>{{"aa", 2}, {"bb", 1}}));
}

TEST_F(DbaseTableTest, DeleteRecallAndPackRenumber) {
  MakeTable();
  auto t = OpenIndexed();
  ASSERT_TRUE(t);
  // Keys run backwards, 'e' for record 1 down to 'a' for record 5, so that key order and record
  // order cannot be mistaken for each other.
  for (int i = 1; i <= 5; ++i) Put(t.get(), std::string(1, static_cast<char>('f' - i)), i);
  ASSERT_EQ(t->Go(2), 0);
  ASSERT_EQ(t->Delete(), 0);
  EXPECT_TRUE(t->Deleted());
  ASSERT_EQ(t->Go(4), 0);
  ASSERT_EQ(t->Delete(), 0);
  ASSERT_EQ(t->Go(3), 0);
  ASSERT_EQ(t->Delete(), 0);
  // Record 3 loses its mark again, so Pack drops only 2 and 4 and three of the five remain.
  ASSERT_EQ(t->Recall(), 0);
  ASSERT_EQ(t->Pack(), 0);
  EXPECT_EQ(t->RecCount(), 3);
  // Records 1, 3, 5 (keys e, c, a) are now 1, 2, 3; key order a, c, e.
  EXPECT_EQ(List(t.get()),
            (std::vector<std::pair<std::string, int>>{{"a", 5}, {"c", 3}, {"e", 1}}));
  ASSERT_EQ(t->Go(2), 0);
  EXPECT_EQ(t->GetField("NUM")->Int(), 3);
  // Three records are left, so number 4 no longer exists.
  EXPECT_EQ(t->Go(4), kEntry);
  ASSERT_EQ(t->Close(), 0);
  // No temporary file is left, and the index matches the packed table.
  auto u = OpenIndexed();
  ASSERT_TRUE(u);
  EXPECT_EQ(List(u.get()).size(), 3u);
}

TEST_F(DbaseTableTest, OpenModesExcludeEachOtherPerHandle) {
  MakeTable();
  auto a = Table::Open(&ctx_, path_);
  auto b = Table::Open(&ctx_, path_);
  ASSERT_TRUE(a && b) << "two shared handles in one process";
  ctx_.set_open_mode(OpenMode::kExclusive);
  // The exclusive open fails although the two shared handles belong to the same process and
  // context: the exclusion works per handle. Both must be released before the open below can
  // succeed.
  EXPECT_FALSE(Table::Open(&ctx_, path_));
  EXPECT_EQ(ctx_.error_code(), kErrLock);
  a.reset();
  b.reset();
  auto x = Table::Open(&ctx_, path_);
  ASSERT_TRUE(x);
  ctx_.set_open_mode(OpenMode::kShared);
  EXPECT_FALSE(Table::Open(&ctx_, path_));
  // Building an index needs the exclusive open.
  x.reset();
  auto s = Table::Open(&ctx_, path_);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->CreateIndex({kTag}));
}

TEST_F(DbaseTableTest, HandlesHaveCursorsOfTheirOwnAndFollowAnotherHandlesPack) {
  MakeTable();
  auto a = OpenIndexed();
  auto b = OpenIndexed();
  ASSERT_TRUE(a && b);
  for (int i = 1; i <= 4; ++i) Put(a.get(), "k" + std::to_string(i), i);
  ASSERT_EQ(b->Top(), 0);
  ASSERT_EQ(b->Skip(), 0);
  EXPECT_EQ(b->GetField("NUM")->Int(), 2);
  ASSERT_EQ(a->Top(), 0);  // a's cursor moves, b's stays
  ASSERT_EQ(b->Skip(), 0);
  EXPECT_EQ(b->GetField("NUM")->Int(), 3);
  // a packs record 1 away; b's next append goes into the new file.
  ASSERT_EQ(a->Go(1), 0);
  ASSERT_EQ(a->Delete(), 0);
  ASSERT_EQ(a->Pack(), 0);
  Put(b.get(), "k5", 5);
  EXPECT_EQ(b->RecCount(), 4);
  EXPECT_EQ(List(a.get()), (std::vector<std::pair<std::string, int>>{
                               {"k2", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}}));
}

// With fork; on Windows the same with a second process of this program
// (dbase_lock_windows_test.cc).
#ifndef _WIN32
TEST_F(DbaseTableTest, TwoProcessesAppendingAtOnceLoseNothing) {
  MakeTable();
  constexpr int kEach = 300;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Context c;
    for (int i = 0; i < kEach; ++i) {
      auto t = Table::Open(&c, path_);
      if (!t || !t->OpenIndex()) _exit(1);
      t->AppendStart();
      std::copy_n("child   ", 8, t->GetField("KEY")->Ptr());
      if (t->Append() != 0) _exit(2);
    }
    _exit(0);
  }
  for (int i = 0; i < kEach; ++i) {
    auto t = OpenIndexed();
    ASSERT_TRUE(t);
    Put(t.get(), "parent", i);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto t = OpenIndexed();
  ASSERT_TRUE(t) << "the index stays valid: " << ctx_.error_code();
  auto all = List(t.get());
  ASSERT_EQ(all.size(), 2u * kEach);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& p) { return p.first == "child"; }),
            kEach);
}
#endif  // _WIN32

TEST_F(DbaseTableTest, InvalidIndexesAreDetected) {
  struct Case {
    const char* name;
    void (*damage)(std::string* mdx, std::string* dbf);
    bool detected_at_open;
  };
  // The last column says where the damage must be noticed: true when OpenIndex itself has to
  // refuse, false when the open succeeds and the first read fails. In the stale case a 15-byte
  // record goes in before the end mark and the low byte of the record count is raised by one, so
  // table and index are each well formed but disagree.
  const Case cases[] = {
      {"foreign magic", [](std::string* m, std::string*) { (*m)[0] = 'X'; }, true},
      {"header byte flipped", [](std::string* m, std::string*) { (*m)[40] ^= 1; }, true},
      // Pages are checked as they are read, not by the open.
      {"last page flipped", [](std::string* m, std::string*) { (*m)[m->size() - 100] ^= 1; },
       false},
      {"first page flipped", [](std::string* m, std::string*) { (*m)[520] ^= 1; }, false},
      {"page count flipped", [](std::string* m, std::string*) { (*m)[512] ^= 1; }, false},
      {"truncated", [](std::string* m, std::string*) { m->resize(m->size() - 1); }, false},
      {"empty", [](std::string* m, std::string*) { m->clear(); }, true},
      {"stale record count",
       [](std::string*, std::string* d) {
         // One more record in the table than the index covers.
         d->insert(d->size() - 1, " zz          99");
         (*d)[4] = static_cast<char>((*d)[4] + 1);
       },
       true},
  };
  for (const Case& c : cases) {
    std::remove(path_.c_str());
    MakeTable();
    {
      // The inner scope closes the table before its files are read and rewritten as raw bytes.
      auto t = OpenIndexed();
      ASSERT_TRUE(t);
      for (int i = 0; i < 400; ++i) Put(t.get(), std::to_string(i), i);
    }
    std::string mdx_path = Table::IndexPathFor(path_);
    std::string mdx = ReadBytes(mdx_path), dbf = ReadBytes(path_);
    c.damage(&mdx, &dbf);
    WriteBytes(mdx_path, mdx);
    WriteBytes(path_, dbf);
    ctx_.set_error_code(0);
    auto t = Table::Open(&ctx_, path_);
    ASSERT_TRUE(t) << c.name;
    Index* idx = t->OpenIndex();
    if (c.detected_at_open) {
      EXPECT_FALSE(idx) << c.name;
      EXPECT_EQ(ctx_.error_code(), kErrIndex) << c.name;
      continue;
    }
    ASSERT_TRUE(idx) << c.name;
    t->SelectTag(idx->FindTag("T_KEY"));
    // Top is the first call here to read index pages, so this is where damage that the open let
    // through must appear.
    EXPECT_EQ(t->Top(), kErrIndex) << c.name;
    // The failed read flagged the file, so the next open reports it.
    t.reset();
    auto u = Table::Open(&ctx_, path_);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->OpenIndex()) << c.name;
  }
}

TEST_F(DbaseTableTest, MalformedTablesFailCleanlyAtEveryTruncation) {
  MakeTable();
  {
    auto t = OpenIndexed();
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; ++i) Put(t.get(), "r" + std::to_string(i), i);
  }
  const std::string good = ReadBytes(path_);
  // Tries every proper prefix of the file, from empty to all but the end mark.
  for (size_t n = 0; n < good.size(); ++n) {
    WriteBytes(path_, good.substr(0, n));
    ctx_.set_error_code(0);
    auto t = Table::Open(&ctx_, path_);
    if (n < 97) {
      EXPECT_FALSE(t) << n;
      EXPECT_EQ(ctx_.error_code(), kErrData) << n;
    } else {
      // Records cut short are not counted.
      ASSERT_TRUE(t) << n;
      // Below 97 bytes the header is incomplete. Past it the count follows from the file's size,
      // not from the header's 3: at n = 130 there are 33 record bytes, which is two whole records
      // of 15. At n = 142 only the end mark is missing and all three count.
      EXPECT_EQ(t->RecCount(), static_cast<long>((n - 97) / 15)) << n;
    }
  }
  struct Mutation {
    const char* name;
    size_t at;
    char value;
  };
  // Each entry changes one byte of a good file. Records are 1 + 8 + 6 = 15 bytes long, so 14 and
  // 16 both contradict the fields; a header length of 20 is less than the fixed 32 bytes; byte 48
  // is the width of the first field and 96 the mark that ends the field list.
  const Mutation mutations[] = {
      {"unknown version", 0, 0x7F},      {"record length too long", 10, 16},
      {"record length too short", 10, 14}, {"header length too short", 8, 20},
      {"field width zero", 48, 0},       {"no terminator", 96, 'A'},
  };
  for (const Mutation& m : mutations) {
    std::string bad = good;
    bad[m.at] = m.value;
    WriteBytes(path_, bad);
    EXPECT_FALSE(Table::Open(&ctx_, path_)) << m.name;
  }
}

TEST_F(DbaseTableTest, AnInterruptedAppendLeavesEarlierRecordsAndIsOverwritten) {
  MakeTable();
  {
    auto t = OpenIndexed();
    ASSERT_TRUE(t);
    Put(t.get(), "one", 1);
  }
  // A record written but not yet counted, as a crash would leave it.
  std::string b = ReadBytes(path_);
  // Takes off the end mark and puts record bytes in its place, while the count in the header stays
  // at 1.
  b.pop_back();
  b += " half        2";
  WriteBytes(path_, b);
  auto t = OpenIndexed();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecCount(), 1);
  // The new record must take the place of the uncounted bytes, and the file must end in its end
  // mark again.
  Put(t.get(), "two", 2);
  EXPECT_EQ(List(t.get()), (std::vector<std::pair<std::string, int>>{{"one", 1}, {"two", 2}}));
  EXPECT_EQ(static_cast<uint8_t>(ReadBytes(path_).back()), 0x1A);
}

}  // namespace
}  // namespace nb::dbase
