#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nbcapi/calldata/charge_list.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/common/messages.h"
#include "nbcapi/platform/dbase_format.h"
#include "tests/calldata/table_test_util.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::IndexOf;
using testing::ReadBytes;
using testing::WriteBytes;

// The folder is named after the running test, so tests that use the same table name do not share a
// file.
std::string TestDir() {
  return testing::PrivateWorld::Dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

CIncomingCall Call(LocalTime t, uint32_t slot, std::string number, bool entg = false) {
  CIncomingCall c;
  c.time = t;
  c.slot = slot;
  c.number = std::move(number);
  c.entg = entg;
  return c;
}

CChargeRecord Charge(LocalTime t, uint32_t slot, std::string number, uint32_t duration,
                     uint32_t units) {
  CChargeRecord r;
  r.time = t;
  r.slot = slot;
  r.number = std::move(number);
  r.duration = duration;
  r.units = units;
  return r;
}

// Collects the numbers in listing order. The number column serves as a label in these tests, so
// texts like "june" are fine.
std::vector<std::string> Numbers(CIncomingCallList* list) {
  std::vector<std::string> out;
  CIncomingCall c;
  for (int32_t r = list->First(&c); r > 0; r = list->Next(&c)) out.push_back(c.number);
  return out;
}

// The test for r > 0 matters here: First gives 0 on an empty charge list but -1 when the table is
// not open, and both must end the loop.
std::vector<std::string> Numbers(CChargeList* list) {
  std::vector<std::string> out;
  CChargeRecord c;
  for (int32_t r = list->First(&c); r > 0; r = list->Next(&c)) out.push_back(c.number);
  return out;
}

// The record bytes of record `recno` (from 1) of a table file.
std::string RecordBytes(const std::string& path, size_t recno) {
  std::string b = ReadBytes(path);
  // The table header holds its own length in bytes 8 and 9 and the record width in bytes 10 and
  // 11, low byte first. The casts keep a byte above 0x7F from being sign-extended. Record 1 starts
  // right after the header, record 2 one width later.
  size_t header = static_cast<uint8_t>(b[8]) | (static_cast<uint8_t>(b[9]) << 8);
  size_t width = static_cast<uint8_t>(b[10]) | (static_cast<uint8_t>(b[11]) << 8);
  return b.substr(header + (recno - 1) * width, width);
}

TEST(IncomingCallListTest, StoresTheCallAsSpecifiedColumns) {
  std::string path = TestDir() + "/Anrufe.dbf";
  CIncomingCallList list;
  EXPECT_FALSE(list.Open(""));
  ASSERT_TRUE(list.Open(path));
  // Stored day first, so 3 April 2004 becomes "03/04/2004 09/05/07". The ten-digit number is
  // padded with 20 spaces to its 30 bytes, and the flag true is written as "1".
  ASSERT_TRUE(list.Add(Call({2004, 4, 3, 9, 5, 7}, 2, "0301234567", true)));
  // Covers two replacements at once: a slot beyond the range and a call without a number, which
  // reads back as the placeholder text.
  ASSERT_TRUE(list.Add(Call({2004, 4, 3, 9, 5, 8}, 9, "")));
  EXPECT_EQ(list.Count(), 2);
  // Flag, DATUM (19), SLOT (1), NUMMER (30), ENTG (1).
  EXPECT_EQ(RecordBytes(path, 1),
            " 03/04/2004 09/05/0720301234567" + std::string(20, ' ') + "1");
  std::string placeholder = MessageText(30790);
  // Without this check an absent message would make the later comparison one of two empty texts.
  ASSERT_FALSE(placeholder.empty()) << "the message catalog has 30790";
  CIncomingCall c;
  ASSERT_EQ(list.First(&c), 1);
  EXPECT_EQ(c.time, (LocalTime{2004, 4, 3, 9, 5, 7}));
  EXPECT_EQ(c.slot, 2u);
  EXPECT_EQ(c.number, "0301234567");
  EXPECT_TRUE(c.entg);
  ASSERT_EQ(list.Next(&c), 2);
  EXPECT_EQ(c.slot, 3u);  // slots above 3 are stored as 3
  EXPECT_EQ(c.number, placeholder);
  EXPECT_FALSE(c.entg);
  EXPECT_EQ(list.Next(&c), 0);
}

// The key is the day-first text, so "01/06/2004" sorts before "02/05/2004" and June lists ahead of
// May. Calls with equal keys keep the order in which they were added.
TEST(IncomingCallListTest, ListsInStoredTextOrderNotChronologically) {
  CIncomingCallList list;
  ASSERT_TRUE(list.Open(TestDir() + "/Anrufe.dbf"));
  ASSERT_TRUE(list.Add(Call({2004, 5, 2, 10, 0, 0}, 0, "may")));
  ASSERT_TRUE(list.Add(Call({2004, 6, 1, 10, 0, 0}, 0, "june")));
  ASSERT_TRUE(list.Add(Call({2004, 6, 1, 10, 0, 0}, 0, "june again")));
  EXPECT_EQ(Numbers(&list), (std::vector<std::string>{"june", "june again", "may"}));
}

TEST(IncomingCallListTest, ReadsStoredTextsWithTheirRules) {
  std::string path = TestDir() + "/Anrufe.dbf";
  {
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path));
    ASSERT_TRUE(list.Add(Call({2004, 1, 1, 0, 0, 0}, 0, "a")));
  }
  // Rewrite DATUM and SLOT of the record as another program might have.
  struct Case {
    const char* name;
    // Must be exactly 19 bytes, or the replace below would shift the columns behind it.
    std::string datum;  // 19 bytes
    char slot;
    LocalTime time;
    uint32_t expect_slot;
  } cases[] = {
      {"short text", "02/03/2004 1       ", '1', {2002, 1, 1, 12, 0, 0}, 1},
      {"year-first layout", "2004/03/01 14/07   ", '0', {2004, 3, 1, 14, 7, 0}, 0},
      {"slot 7", "03/04/2004 09/05/07", '7', {2004, 4, 3, 9, 5, 7}, 3},
  };
  for (const Case& c : cases) {
    std::string b = ReadBytes(path);
    // One record of 52 bytes (flag 1, DATUM 19, SLOT 1, NUMMER 30, ENTG 1) sits before the single
    // end byte. So rec is the flag, rec + 1 the start of DATUM and rec + 20 the SLOT digit.
    size_t rec = b.size() - 1 - 52;
    b.replace(rec + 1, 19, c.datum);
    b[rec + 20] = c.slot;
    WriteBytes(path, b);
    std::remove(IndexOf(path).c_str());  // the key changed
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path)) << c.name;
    CIncomingCall call;
    ASSERT_EQ(list.First(&call), 1) << c.name;
    // A text too short to be a time gives the fixed value 1 January 2002, 12:00, while the slot of
    // that record is still read. The year-first text has no seconds and gets 0.
    EXPECT_EQ(call.time, c.time) << c.name;
    EXPECT_EQ(call.slot, c.expect_slot) << c.name;
  }
}

TEST(IncomingCallListTest, DeleteRenumbersAndDeleteAllEmpties) {
  CIncomingCallList list;
  ASSERT_TRUE(list.Open(TestDir() + "/Anrufe.dbf"));
  EXPECT_TRUE(list.DeleteAll()) << "on an empty table";
  EXPECT_EQ(list.Count(), 0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(list.Add(Call({2004, 1, i, 0, 0, 0}, 0, "n" + std::to_string(i))));
  }
  // Record numbers run from 1 to Count, so 4 and 0 are both refused with three records present.
  EXPECT_FALSE(list.Delete(4));
  EXPECT_FALSE(list.Delete(0));
  // Count and numbering change at once, before Pack is called: the records behind the deleted one
  // move down by one.
  EXPECT_TRUE(list.Delete(2));
  EXPECT_EQ(list.Count(), 2);
  CIncomingCall c;
  ASSERT_EQ(list.First(&c), 1);
  EXPECT_EQ(c.number, "n1");
  ASSERT_EQ(list.Next(&c), 2);
  EXPECT_EQ(c.number, "n3");  // the former record 3
  list.Pack();
  EXPECT_TRUE(list.DeleteAll());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(&c), 0);
}

TEST(ChargeListTest, StoresYearFirstAndReadsBackWithoutSeconds) {
  std::string path = TestDir() + "/Entgelte.dbf";
  CChargeList list;
  ASSERT_TRUE(list.Open(path));
  EXPECT_EQ(list.Count(), 0);
  // The time column holds only "2004/03/01 14/07", so the 59 seconds are lost and read back as 0.
  // Duration and units are right-aligned in the last twelve bytes.
  ASSERT_TRUE(list.Add(Charge({2004, 3, 1, 14, 7, 59}, 1, "0891234", 3725, 12)));
  EXPECT_EQ(RecordBytes(path, 1),
            " 2004/03/01 14/071" + std::string("0891234") + std::string(23, ' ') +
                "  3725    12");
  CChargeRecord r;
  ASSERT_EQ(list.First(&r), 1);
  EXPECT_EQ(r.time, (LocalTime{2004, 3, 1, 14, 7, 0}));
  EXPECT_EQ(r.slot, 1u);
  EXPECT_EQ(r.number, "0891234");
  EXPECT_EQ(r.duration, 3725u);
  EXPECT_EQ(r.units, 12u);
  EXPECT_EQ(list.Next(&r), 0);
}

// Charges are keyed by year-first text, where text order is time order: "2004/05/02" comes before
// "2004/06/01" although June was added first.
TEST(ChargeListTest, ListsChronologicallyDeletesAndEmpties) {
  CChargeList list;
  ASSERT_TRUE(list.Open(TestDir() + "/Entgelte.dbf"));
  EXPECT_TRUE(list.DeleteAll()) << "on an empty table";
  CChargeRecord r;
  EXPECT_EQ(list.First(&r), 0);
  ASSERT_TRUE(list.Add(Charge({2004, 6, 1, 10, 0, 0}, 0, "june", 0, 0)));
  ASSERT_TRUE(list.Add(Charge({2004, 5, 2, 10, 0, 0}, 0, "may", 0, 0)));
  EXPECT_EQ(Numbers(&list), (std::vector<std::string>{"may", "june"}));
  EXPECT_FALSE(list.Delete(3));
  // Delete takes a record number, not a place in the listing. June was added first and is record 1
  // though it lists second, so May remains and becomes record 1.
  EXPECT_TRUE(list.Delete(1));
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(list.First(&r), 1);
  EXPECT_EQ(r.number, "may");
  EXPECT_TRUE(list.Pack());
  EXPECT_TRUE(list.DeleteAll());
  EXPECT_EQ(list.Count(), 0);
}

TEST(ChargeListTest, DurationTexts) {
  struct Case {
    uint32_t seconds;
    const char* text;
  } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {90061, "25:01:01"}};
  // Hours are neither padded nor carried into days: 90061 is 25 * 3600 + 60 + 1 and gives
  // "25:01:01".
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(ChargeListTest, UnopenableTableGivesTheFailureResults) {
  // A folder where the table should be: it cannot be opened or created.
  std::string path = TestDir() + "/dir.dbf";
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(path)));
  CChargeList charges;
  EXPECT_FALSE(charges.Open(path));
  CChargeRecord r;
  EXPECT_EQ(charges.First(&r), -1);
  EXPECT_EQ(charges.Next(&r), 0);
  EXPECT_EQ(charges.Count(), 0);
  EXPECT_FALSE(charges.Add(r));
  EXPECT_FALSE(charges.Delete(1));
  EXPECT_FALSE(charges.DeleteAll());
  CIncomingCallList calls;
  EXPECT_FALSE(calls.Open(path));
  CIncomingCall c;
  EXPECT_EQ(calls.First(&c), 0);
  EXPECT_EQ(calls.Count(), 0);
  EXPECT_FALSE(calls.Add(c));
  EXPECT_FALSE(calls.Delete(1));
}

// The open procedure's repairs, on the incoming call table.
TEST(TableOpenTest, RepairsTheIndexAndNeverTouchesAForeignTable) {
  std::string path = TestDir() + "/Anrufe.dbf";
  // Builds the same table and index afresh, so damage from one case does not reach the next. The
  // list is closed when the lambda returns, leaving the files free for the damage step.
  auto fill = [&path]() {
    std::remove(path.c_str());
    std::remove(IndexOf(path).c_str());
    CIncomingCallList list;
    EXPECT_TRUE(list.Open(path));
    // More than one index page, so the first page is not the one an open reads.
    for (int i = 0; i < 400; ++i) {
      // Month, day and second together repeat only after 420 calls, the least common multiple of
      // 12, 28 and 60. The 400 keys are therefore all different and the expected order does not
      // depend on ties.
      EXPECT_TRUE(list.Add(Call({2004, 1 + i % 12, 1 + i % 28, 0, 0, i % 60}, 0,
                                std::to_string(i))));
    }
  };
  struct Case {
    const char* name;
    void (*damage)(const std::string& mdx);
  } cases[] = {
      {"deleted", [](const std::string& m) { std::remove(m.c_str()); }},
      {"damaged page",
       [](const std::string& m) {
         std::string b = ReadBytes(m);
         // Flips one bit in the first page behind the index header. Header and file length stay as
         // they were, so they cannot reveal the damage.
         b[dbase::kIdxHeaderSize + 10] ^= 0x20;
         WriteBytes(m, b);
       }},
      {"foreign", [](const std::string& m) { WriteBytes(m, std::string(9000, 'x')); }},
      {"filtered",
       [](const std::string& m) {
         dbase::Context ctx;
         ctx.set_open_mode(dbase::OpenMode::kExclusive);
         // Turns the index path back into the table path by replacing its four-character
         // extension.
         auto t = dbase::Table::Open(&ctx, m.substr(0, m.size() - 4) + ".dbf");
         ASSERT_TRUE(t);
         ASSERT_TRUE(t->CreateIndex({{"T_DATUM", "DATUM", ".NOT. DELETED()", false, false}}));
       }},
      {"other key",
       [](const std::string& m) {
         dbase::Context ctx;
         ctx.set_open_mode(dbase::OpenMode::kExclusive);
         auto t = dbase::Table::Open(&ctx, m.substr(0, m.size() - 4) + ".dbf");
         ASSERT_TRUE(t);
         // The tag keeps its expected name but sorts by number, so Open has to compare the key
         // expression and not just look for the tag.
         ASSERT_TRUE(t->CreateIndex({{"T_DATUM", "NUMMER", "", false, false}}));
       }},
  };
  fill();
  std::vector<std::string> expect;
  {
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path));
    // The listing through an undamaged index is the reference that each repaired one must match.
    expect = Numbers(&list);
    ASSERT_EQ(expect.size(), 400u);
  }
  for (const Case& c : cases) {
    fill();
    std::string table_before = ReadBytes(path);
    c.damage(IndexOf(path));
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path)) << c.name;
    EXPECT_EQ(Numbers(&list), expect) << c.name;
    EXPECT_EQ(ReadBytes(path), table_before) << c.name << ": the table is not changed";
    std::string why;
    dbase::Context ctx;
    auto t = dbase::Table::Open(&ctx, path);
    ASSERT_TRUE(t);
    dbase::Index* idx = t->OpenIndex();
    ASSERT_TRUE(idx) << c.name << ": the index is sound again";
    // No record is deleted, so an index filtered on deletion would still list all 400 calls; this
    // check is what shows that the filter is gone.
    EXPECT_EQ(idx->FindTag("T_DATUM")->desc().filter, "") << c.name;
    EXPECT_EQ(idx->FindTag("T_DATUM")->desc().expression, "DATUM") << c.name;
  }
}

TEST(TableOpenTest, ATableMissingAColumnFailsEveryOpenAndKeepsItsBytes) {
  std::string path = TestDir() + "/Anrufe.dbf";
  {
    dbase::Context ctx;
    ctx.set_open_mode(dbase::OpenMode::kExclusive);
    // The incoming call columns without ENTG, with one record.
    auto t = dbase::Table::Create(&ctx, path,
                                  {{"DATUM", 'C', 19, 0}, {"SLOT", 'N', 1, 0},
                                   {"NUMMER", 'C', 30, 0}});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->AppendStart(), 0);
    // Adds one blank record, giving the byte comparison at the end a record to protect as well as
    // a header.
    ASSERT_EQ(t->Append(), 0);
  }
  std::string before = ReadBytes(path);
  // Repeated with a new list each time, so a failed open that altered the table or left an index
  // behind would show up in a later round or in the checks after the loop.
  for (int i = 0; i < 3; ++i) {
    CIncomingCallList list;
    EXPECT_FALSE(list.Open(path)) << i;
    EXPECT_FALSE(list.Add(Call({2004, 1, 1, 0, 0, 0}, 0, "x"))) << i;
    EXPECT_EQ(list.Count(), 0) << i;
    EXPECT_FALSE(list.DeleteAll()) << i;
  }
  EXPECT_EQ(ReadBytes(path), before);
  struct stat st;
  EXPECT_NE(stat(IndexOf(path).c_str(), &st), 0) << "no index was made for it";
}

}  // namespace
}  // namespace nb
