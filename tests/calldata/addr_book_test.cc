#include "nbcapi/calldata/addr_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/calldata/table_test_util.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::IndexOf;
using testing::ReadBytes;

std::string TestPath() {
  return testing::PrivateWorld::Dir(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "/Adressen.dbf";
}

CAddrRecord Entry(std::string name, std::string phone) {
  CAddrRecord r;
  r.display_name = std::move(name);
  r.telephone = std::move(phone);
  return r;
}

// Walks the book in name order. First and Next give a record number counted from 1, so 0 or less
// ends the loop. The walk starts over at First and leaves the book's listing position at the end.
std::vector<std::pair<std::string, std::string>> Pairs(CAddrBook* book) {
  std::vector<std::pair<std::string, std::string>> out;
  CAddrRecord r;
  for (int n = book->First(&r); n > 0; n = book->Next(&r)) out.emplace_back(r.display_name, r.telephone);
  return out;
}

// Open creates table and index when the path does not exist, but refuses an empty path. After
// Close the object can still be called and answers kNotOpen.
TEST(AddrBookTest, AMissingFileBecomesAnEmptyBookWithItsIndex) {
  std::string path = TestPath();
  CAddrBook book;
  EXPECT_FALSE(book.Open(""));
  ASSERT_TRUE(book.Open(path));
  EXPECT_TRUE(book.has_mobile());
  CAddrRecord r;
  EXPECT_EQ(book.First(&r), 0);
  struct stat st;
  EXPECT_EQ(stat(IndexOf(path).c_str(), &st), 0);
  EXPECT_EQ(book.Add(Entry("x", "1")), CAddrBook::kAdded);
  book.Close();
  EXPECT_EQ(book.Add(Entry("y", "2")), CAddrBook::kNotOpen);
}

TEST(AddrBookTest, NamesAreUniqueAndListedInOrder) {
  CAddrBook book;
  ASSERT_TRUE(book.Open(TestPath()));
  EXPECT_EQ(book.Add(Entry("Meier", "111")), CAddrBook::kAdded);
  EXPECT_EQ(book.Add(Entry("Bäcker", "222")), CAddrBook::kAdded);
  EXPECT_EQ(book.Add(Entry("Meier", "333")), CAddrBook::kExists);
  EXPECT_EQ(book.Add(Entry("Adler", "444")), CAddrBook::kAdded);
  // CP850 byte order: "Bäcker" (0x84 after 'B') sorts between Adler and Meier.
  EXPECT_EQ(Pairs(&book), (std::vector<std::pair<std::string, std::string>>{
                              {"Adler", "444"}, {"Bäcker", "222"}, {"Meier", "111"}}));
}

TEST(AddrBookTest, ADeletedEntryIsRevivedWithTheNewTexts) {
  std::string path = TestPath();
  CAddrBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_EQ(book.Add(Entry("Alt", "111")), CAddrBook::kAdded);
  ASSERT_EQ(book.Add(Entry("Other", "999")), CAddrBook::kAdded);
  book.Close();
  {
    // Mark "Alt" deleted as another program would, without packing.
    dbase::Context ctx;
    auto t = dbase::Table::Open(&ctx, path);
    ASSERT_TRUE(t);
    // "Alt" was added first, so it is record 1. Delete only marks the record; it stays in the file
    // until a pack.
    ASSERT_EQ(t->Go(1), 0);
    ASSERT_EQ(t->Delete(), 0);
  }
  ASSERT_TRUE(book.Open(path));
  CAddrRecord fresh = Entry("Alt", "222");
  fresh.town = "Köln";
  // kExists is the answer although the record was written: the name is found on the deleted
  // record, whose mark is cleared and whose texts are replaced.
  EXPECT_EQ(book.Add(fresh), CAddrBook::kExists);
  auto pairs = Pairs(&book);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"Alt", "222"},
                                                                       {"Other", "999"}}));
  CAddrRecord r;
  ASSERT_EQ(book.First(&r), 1);
  EXPECT_EQ(r.town, "Köln");
  // Live entries are never overwritten.
  EXPECT_EQ(book.Add(Entry("Other", "000")), CAddrBook::kExists);
  EXPECT_EQ(Pairs(&book), pairs);
  book.Close();
  dbase::Context ctx;
  auto t = dbase::Table::Open(&ctx, path);
  ASSERT_TRUE(t);
  // Still two records, so the revival reused record 1; an appended copy would have made it 3.
  EXPECT_EQ(t->RecCount(), 2);
  ASSERT_EQ(t->Go(1), 0);
  EXPECT_FALSE(t->Deleted());
}

// Marks the records `recnos` deleted as another dBASE program would, without packing.
void MarkDeleted(const std::string& path, std::initializer_list<uint32_t> recnos) {
  dbase::Context ctx;
  auto t = dbase::Table::Open(&ctx, path);
  ASSERT_TRUE(t);
  for (uint32_t recno : recnos) {
    ASSERT_EQ(t->Go(recno), 0);
    ASSERT_EQ(t->Delete(), 0);
  }
}

// A record marked deleted is no contact: changing or removing it finds
// nothing (a change written into it would go with the next pack). A deleted
// record that holds the new name gives way: it is revived with the renamed
// contact's texts, and the contact's own record is deleted.
TEST(AddrBookTest, ChangeAndRemoveSeeOnlyLiveContacts) {
  std::string path = TestPath();
  CAddrBook book;
  ASSERT_TRUE(book.Open(path));
  ASSERT_EQ(book.Add(Entry("Alt", "111")), CAddrBook::kAdded);    // 1
  ASSERT_EQ(book.Add(Entry("Frei", "999")), CAddrBook::kAdded);   // 2
  CAddrRecord meier = Entry("Meier", "222");
  meier.town = "Köln";
  ASSERT_EQ(book.Add(meier), CAddrBook::kAdded);                  // 3
  ASSERT_EQ(book.Add(Entry("Zander", "333")), CAddrBook::kAdded); // 4
  book.Close();
  MarkDeleted(path, {1, 2});
  ASSERT_TRUE(book.Open(path));

  EXPECT_EQ(book.Change("Alt", "Neu", "444"), CAddrBook::kMissing);
  EXPECT_EQ(book.Change("Alt", "Alt", "444"), CAddrBook::kMissing);
  EXPECT_EQ(book.Remove("Alt"), CAddrBook::kMissing);
  EXPECT_EQ(book.Change("Meier", "Frei", "555"), CAddrBook::kAdded);
  // A pack drops the deleted records and keeps every change.
  EXPECT_EQ(book.Remove("Zander"), CAddrBook::kAdded);
  using Pairs_ = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Pairs(&book), (Pairs_{{"Frei", "555"}}));
  CAddrRecord r;
  ASSERT_GT(book.First(&r), 0);
  EXPECT_EQ(r.town, "Köln") << "the renamed contact's texts";
  book.Close();
  dbase::Context ctx;
  auto t = dbase::Table::Open(&ctx, path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecCount(), 1);
}

TEST(AddrBookTest, ChangeAndRemoveKeepTheOtherContactsAndTexts) {
  std::string path = TestPath();
  CAddrBook book;
  EXPECT_EQ(book.Change("A", "B", "1"), CAddrBook::kNotOpen);
  EXPECT_EQ(book.Remove("A"), CAddrBook::kNotOpen);
  ASSERT_TRUE(book.Open(path));
  CAddrRecord meier = Entry("Meier", "111");
  meier.town = "Köln";
  ASSERT_EQ(book.Add(meier), CAddrBook::kAdded);
  ASSERT_EQ(book.Add(Entry("Adler", "222")), CAddrBook::kAdded);
  ASSERT_EQ(book.Add(Entry("Zander", "333")), CAddrBook::kAdded);
  using Pairs_ = std::vector<std::pair<std::string, std::string>>;
  // Renamed and renumbered in place: the other texts stay, the order follows the name.
  EXPECT_EQ(book.Change("Meier", "Bauer", "444"), CAddrBook::kAdded);
  EXPECT_EQ(Pairs(&book), (Pairs_{{"Adler", "222"}, {"Bauer", "444"}, {"Zander", "333"}}));
  CAddrRecord r;
  // "Bauer" lists second, after "Adler", so one Next after First lands on the renamed record. Its
  // town was stored under the name "Meier".
  ASSERT_GT(book.First(&r), 0);
  ASSERT_GT(book.Next(&r), 0);
  EXPECT_EQ(r.town, "Köln");
  // Keeping the name must not count as a clash with the record itself. A name held by another
  // contact does, and the refused change leaves number 555 in place.
  EXPECT_EQ(book.Change("Bauer", "Bauer", "555"), CAddrBook::kAdded) << "number only";
  EXPECT_EQ(book.Change("Bauer", "Zander", "1"), CAddrBook::kExists);
  EXPECT_EQ(book.Change("Nobody", "X", "1"), CAddrBook::kMissing);
  EXPECT_EQ(Pairs(&book), (Pairs_{{"Adler", "222"}, {"Bauer", "555"}, {"Zander", "333"}}));
  EXPECT_EQ(book.Remove("Nobody"), CAddrBook::kMissing);
  EXPECT_EQ(book.Remove("Bauer"), CAddrBook::kAdded);
  EXPECT_EQ(Pairs(&book), (Pairs_{{"Adler", "222"}, {"Zander", "333"}}));
  // The name is free again, and the file holds no deleted record.
  EXPECT_EQ(book.Add(Entry("Bauer", "666")), CAddrBook::kAdded);
  book.Close();
  dbase::Context ctx;
  auto t = dbase::Table::Open(&ctx, path);
  ASSERT_TRUE(t);
  // Adler, Zander and the new Bauer. The count would also be 3 had Add revived a leftover record,
  // but that gives kExists; kAdded together with 3 shows that Remove took the record out of the
  // file.
  EXPECT_EQ(t->RecCount(), 3);
}

TEST(AddrBookTest, ThePasswordIsStoredScrambledAndReadsBack) {
  std::string path = TestPath();
  CAddrBook book;
  ASSERT_TRUE(book.Open(path));
  const std::vector<std::string> passwords = {"geheim", "x", "Pass Wort 12", "äöü ß"};
  for (size_t i = 0; i < passwords.size(); ++i) {
    // The digit makes name order equal array order, so the i-th listed record belongs to
    // passwords[i]. That holds for up to ten passwords, as "user10" would sort before "user2".
    CAddrRecord r = Entry("user" + std::to_string(i), "1");
    r.password = passwords[i];
    r.user = "u";
    ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  }
  std::string file = ReadBytes(path);
  EXPECT_EQ(file.find("geheim"), std::string::npos);
  EXPECT_EQ(file.find("Pass Wort"), std::string::npos);
  CAddrRecord r;
  size_t i = 0;
  for (int n = book.First(&r); n > 0; n = book.Next(&r), ++i) {
    ASSERT_LT(i, passwords.size());
    EXPECT_EQ(r.password, passwords[i]) << i;
  }
  // Catches a listing that ends early, which the loop by itself would let pass.
  EXPECT_EQ(i, passwords.size());
}

TEST(AddrBookTest, AnOldBookWithoutMobileColumnOpens) {
  std::string path = TestPath();
  {
    // Copies the present layout and drops one column. MOBILFON has to be in the layout, since
    // erase on end() is undefined.
    std::vector<dbase::FieldInfo> cols = CAddrBook::Layout().columns;
    cols.erase(std::find_if(cols.begin(), cols.end(),
                            [](const dbase::FieldInfo& f) { return f.name == "MOBILFON"; }));
    dbase::Context ctx;
    ctx.set_open_mode(dbase::OpenMode::kExclusive);
    auto t = dbase::Table::Create(&ctx, path, cols);
    ASSERT_TRUE(t);
  }
  CAddrBook book;
  ASSERT_TRUE(book.Open(path)) << "the index is made for it";
  EXPECT_FALSE(book.has_mobile());
  CAddrRecord r = Entry("Name", "123");
  r.mobile = "0170";
  // The mobile number has no column to go to: Add still succeeds and the number reads back empty.
  ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  CAddrRecord back;
  ASSERT_EQ(book.First(&back), 1);
  EXPECT_EQ(back.telephone, "123");
  EXPECT_EQ(back.mobile, "");
  EXPECT_EQ(book.current().display_name, "");  // the book was empty at open
}

TEST(AddrBookTest, MissingNonUniqueOrInvalidIndexesAreRebuilt) {
  std::string path = TestPath();
  {
    CAddrBook book;
    ASSERT_TRUE(book.Open(path));
    ASSERT_EQ(book.Add(Entry("B", "2")), CAddrBook::kAdded);
    ASSERT_EQ(book.Add(Entry("A", "1")), CAddrBook::kAdded);
  }
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and get the path as an argument.
    // They return void because ASSERT_TRUE needs it; a failure there leaves the lambda, not the
    // test.
    void (*damage)(const std::string& dbf);
  } cases[] = {
      {"deleted", [](const std::string& p) { std::remove(IndexOf(p).c_str()); }},
      {"not unique",
       [](const std::string& p) {
         dbase::Context ctx;
         ctx.set_open_mode(dbase::OpenMode::kExclusive);
         auto t = dbase::Table::Open(&ctx, p);
         // Same tag name and key as the book's own index, only without uniqueness, so the tag's
         // name alone does not give the damage away.
         ASSERT_TRUE(t && t->CreateIndex({{"T_BEZCHNG", "BEZCHNG", "", false, false}}));
       }},
      {"foreign", [](const std::string& p) { testing::WriteBytes(IndexOf(p), "not an index"); }},
  };
  for (const Case& c : cases) {
    c.damage(path);
    CAddrBook book;
    ASSERT_TRUE(book.Open(path)) << c.name;
    // "A" was added second, as record 2. Getting it here shows that Open positions by the rebuilt
    // index and not by record number.
    EXPECT_EQ(book.current().display_name, "A") << c.name;
    EXPECT_EQ(Pairs(&book).size(), 2u) << c.name;
    // The refusal also keeps the book at two entries, which the next case counts on.
    EXPECT_EQ(book.Add(Entry("A", "3")), CAddrBook::kExists) << c.name << ": unique again";
  }
}

}  // namespace
}  // namespace nb
