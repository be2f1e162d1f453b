// Every write of an add, a delete with its pack, and an address-book revival
// (by an add or a rename) failing in turn: the table that remains opens and
// holds either the state before the operation or the state after it, never a
// damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/platform/dbase_io.h"
#include "tests/calldata/table_test_util.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// Slot and date follow from the number, so a reader can tell whether a record's parts belong
// together: call 7 is "n7" with slot 3 on 8 August 2004. The dates do not rise with the number;
// call 12 is back in January.
CIncomingCall CallNo(int i) {
  CIncomingCall c;
  c.number = "n" + std::to_string(i);
  c.slot = static_cast<uint32_t>(i % 4);
  c.time = {2004, 1 + i % 12, 1 + (i * 5) % 28, 10, 0, 0};
  return c;
}

// Opens the table afresh and collects its numbers. Any trouble gives a set with one marker text,
// which equals neither the old nor the new state and so fails the caller's comparison. A duplicate
// number counts as damage, because insert() then reports false.
std::set<std::string> Numbers(const std::string& path) {
  CIncomingCallList list;
  std::set<std::string> out;
  if (!list.Open(path)) return {"<cannot open>"};
  CIncomingCall c;
  for (int32_t r = list.First(&c); r > 0; r = list.Next(&c)) {
    int i = std::stoi(c.number.substr(1));
    if (c.slot != static_cast<uint32_t>(i % 4) || !out.insert(c.number).second) {
      return {"<damaged record>"};
    }
  }
  // The record count is compared with the walk, so that a record which the count includes but
  // First and Next pass over is noticed.
  if (list.Count() != static_cast<int32_t>(out.size())) return {"<count differs>"};
  return out;
}

// Fails write 1, then write 2 and so on, each time from the same starting files, until an
// operation completes with fewer writes than n. That last run doubles as the check that the
// operation succeeds undisturbed.
TEST(TableFaultTest, EveryFailedWriteLeavesTheOldOrTheNewTable) {
  std::string dir = testing::PrivateWorld::Dir("faults");
  std::string path = dir + "/Anrufe.dbf";
  {
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(list.Add(CallNo(i)));
  }
  // Both files are kept as bytes, since an operation changes the table as well as its index and
  // the two must be put back as a matching pair.
  const std::string base_dbf = testing::ReadBytes(path);
  const std::string base_mdx = testing::ReadBytes(testing::IndexOf(path));
  const std::set<std::string> before = Numbers(path);
  ASSERT_EQ(before.size(), 30u);
  std::set<std::string> added = before, deleted = before;
  added.insert("n30");
  deleted.erase("n4");  // physical record 5 holds call 4

  // The lambdas capture nothing, which lets them convert to plain function pointers. The sets are
  // pointed to and must outlive the loop.
  struct Op {
    const char* name;
    bool (*run)(CIncomingCallList* list);
    const std::set<std::string>* after;
  } ops[] = {
      {"add", [](CIncomingCallList* l) { return l->Add(CallNo(30)); }, &added},
      {"delete", [](CIncomingCallList* l) { return l->Delete(5); }, &deleted},
  };
  for (const Op& op : ops) {
    int injected = 0;
    for (int n = 1; n < 100; ++n) {
      testing::WriteBytes(path, base_dbf);
      testing::WriteBytes(testing::IndexOf(path), base_mdx);
      bool ok;
      {
        CIncomingCallList list;
        ASSERT_TRUE(list.Open(path));
        // Armed after Open, so the count begins with the operation. It stays armed until the list
        // is destroyed, so writes made while closing are counted too.
        dbase::FailNthWriteForTesting(n);
        ok = op.run(&list);
      }
      // Asked before the injection is switched off, so the answer belongs to this run. Switching
      // it off must come before Numbers opens the table, or a write there could be hit.
      bool fired = dbase::WriteFaultInjectedForTesting();
      dbase::FailNthWriteForTesting(0);
      std::set<std::string> now = Numbers(path);
      if (!fired) {
        EXPECT_TRUE(ok) << op.name;
        EXPECT_EQ(now, *op.after) << op.name;
        break;
      }
      ++injected;
      EXPECT_TRUE(now == before || now == *op.after)
          << op.name << ", write " << n << " failed: " << now.size() << " records, first "
          << (now.empty() ? "-" : *now.begin());
      // An unchanged table must have been reported as a failure. The reverse is not demanded: an
      // operation may report failure although the new state is already in the file.
      if (now == before) EXPECT_FALSE(ok) << op.name << ", write " << n;
    }
    // Guards against a loop that proves nothing: at least three different writes must have been
    // made to fail.
    EXPECT_GT(injected, 2) << op.name;
  }
}

// An address book at `path` holding the contacts (name, telephone) in
// order, the first one marked deleted as another program would, not packed.
void WriteBookWithTheFirstDeleted(const std::string& path,
                                  const std::vector<std::pair<std::string, std::string>>& contacts) {
  {
    CAddrBook book;
    ASSERT_TRUE(book.Open(path));
    for (const auto& [name, telephone] : contacts) {
      CAddrRecord r;
      r.display_name = name;
      r.telephone = telephone;
      ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
    }
  }
  dbase::Context ctx;
  auto t = dbase::Table::Open(&ctx, path);
  ASSERT_TRUE(t && t->Go(1) == 0 && t->Delete() == 0);
}

TEST(TableFaultTest, AFailedRevivalKeepsTheAddressBookWhole) {
  std::string path = testing::PrivateWorld::Dir("addr_faults") + "/Adressen.dbf";
  ASSERT_NO_FATAL_FAILURE(WriteBookWithTheFirstDeleted(path, {{"Alt", "111"}}));
  const std::string base = testing::ReadBytes(path);
  const std::string base_mdx = testing::ReadBytes(testing::IndexOf(path));
  for (int n = 1; n < 50; ++n) {
    testing::WriteBytes(path, base);
    testing::WriteBytes(testing::IndexOf(path), base_mdx);
    {
      CAddrBook book;
      ASSERT_TRUE(book.Open(path));
      CAddrRecord r;
      r.display_name = "Alt";
      r.telephone = "222";
      dbase::FailNthWriteForTesting(n);
      book.Add(r);
    }
    bool fired = dbase::WriteFaultInjectedForTesting();
    dbase::FailNthWriteForTesting(0);
    CAddrBook book;
    ASSERT_TRUE(book.Open(path)) << n;
    CAddrRecord r;
    int rec = book.First(&r);
    // Either still the deleted old entry (not listed as live data changes) or
    // the revived one; one record, named "Alt", never a mixture.
    ASSERT_EQ(rec, 1) << n;
    EXPECT_EQ(r.display_name, "Alt") << n;
    EXPECT_TRUE(r.telephone == "111" || r.telephone == "222") << n << ": " << r.telephone;
    EXPECT_EQ(book.Next(&r), 0) << n;
    if (!fired) break;
  }
}

// A rename onto the name of a deleted record revives that record and deletes
// the contact's own: a write failing anywhere on the way never loses the
// contact nor revives the old texts.
TEST(TableFaultTest, AFailedRenameOntoADeletedNameKeepsTheContact) {
  std::string path = testing::PrivateWorld::Dir("rename_faults") + "/Adressen.dbf";
  ASSERT_NO_FATAL_FAILURE(WriteBookWithTheFirstDeleted(path, {{"Frei", "999"}, {"Meier", "222"}}));
  const std::string base = testing::ReadBytes(path);
  const std::string base_mdx = testing::ReadBytes(testing::IndexOf(path));
  int faults = 0;
  for (int n = 1; n < 50; ++n) {
    testing::WriteBytes(path, base);
    testing::WriteBytes(testing::IndexOf(path), base_mdx);
    int rc;
    {
      CAddrBook book;
      ASSERT_TRUE(book.Open(path));
      dbase::FailNthWriteForTesting(n);
      rc = book.Change("Meier", "Frei", "555");
    }
    bool fired = dbase::WriteFaultInjectedForTesting();
    dbase::FailNthWriteForTesting(0);
    {
      CAddrBook book;
      ASSERT_TRUE(book.Open(path)) << n;
    }
    // The live records: the contact before or after the rename, or (when
    // only the last step failed) both; never the deleted record's texts.
    dbase::Context ctx;
    auto t = dbase::Table::Open(&ctx, path);
    ASSERT_TRUE(t) << n;
    std::vector<std::string> live;
    for (uint32_t recno = 1; recno <= static_cast<uint32_t>(t->RecCount()); ++recno) {
      ASSERT_EQ(t->Go(recno), 0) << n;
      if (t->Deleted()) continue;
      auto text = [&](const char* name) {
        std::string v(reinterpret_cast<const char*>(t->GetField(name)->Ptr()),
                      t->GetField(name)->Width());
        return v.substr(0, v.find_last_not_of(' ') + 1);
      };
      live.push_back(text("BEZCHNG") + " " + text("TELEFON"));
    }
    std::sort(live.begin(), live.end());
    const std::vector<std::string> before{"Meier 222"}, after{"Frei 555"},
        both{"Frei 555", "Meier 222"};
    EXPECT_TRUE(live == before || live == after || live == both) << n << ": rc " << rc;
    if (rc == CAddrBook::kAdded) EXPECT_EQ(live, after) << n;
    if (!fired) break;
    ++faults;
  }
  EXPECT_GE(faults, 3) << "the revival, the contact's deletion and their index writes";
}

}  // namespace
}  // namespace nb
