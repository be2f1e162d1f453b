// Calls and charges arriving on the link's reader thread while the Java
// program lists and deletes on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/calldata/call_time.h"
#include "nbcapi/calldata/charge_list.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// Call i: its own number, slot and time, so a record shows if it is damaged.
CIncomingCall CallNo(int i) {
  CIncomingCall c;
  c.number = "n" + std::to_string(i);
  c.slot = static_cast<uint32_t>(i % 4);
  c.time = {2004, 1 + i % 12, 1 + (i * 7) % 28, i % 24, (i / 24) % 60, i % 60};
  c.entg = i % 2 == 1;
  return c;
}

int CheckedIndex(const CIncomingCall& c) {
  if (c.number.size() < 2 || c.number[0] != 'n') return -1;
  int i = std::stoi(c.number.substr(1));
  CIncomingCall e = CallNo(i);
  if (c.slot != e.slot || c.time != e.time || c.entg != e.entg) return -1;
  return i;
}

struct Listed {
  std::vector<std::pair<int32_t, int>> rows;  // record number, call index
  bool ok = true;
  std::string problem;
};

Listed ListAll(CIncomingCallList* list) {
  Listed out;
  std::set<int> seen;
  std::string last_key;
  CIncomingCall c;
  for (int32_t r = list->First(&c); r > 0; r = list->Next(&c)) {
    int i = CheckedIndex(c);
    std::string key = FormatDayFirst(c.time);
    if (i < 0 || !seen.insert(i).second || key < last_key) {
      out.ok = false;
      out.problem = "bad, repeated or misordered record " + c.number;
      return out;
    }
    last_key = key;
    out.rows.emplace_back(r, i);
  }
  return out;
}

TEST(CallListThreadsTest, AnAddInTheMiddleOfAListingNeitherEndsNorMovesIt) {
  CIncomingCallList list;
  ASSERT_TRUE(list.Open(testing::PrivateWorld::Dir("middle") + "/Anrufe.dbf"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(list.Add(CallNo(i)));
  Listed before = ListAll(&list);
  ASSERT_EQ(before.rows.size(), 5u);

  CIncomingCall c;
  ASSERT_GT(list.First(&c), 0);
  ASSERT_GT(list.Next(&c), 0);
  std::thread reader([&list] { EXPECT_TRUE(list.Add(CallNo(5))); });
  reader.join();
  std::vector<int> rest;
  for (int32_t r = list.Next(&c); r > 0; r = list.Next(&c)) rest.push_back(CheckedIndex(c));
  // The listing goes on from its third record to the end it had.
  ASSERT_EQ(rest.size(), 3u);
  for (size_t k = 0; k < rest.size(); ++k) EXPECT_EQ(rest[k], before.rows[k + 2].second);
  // And the call is not lost.
  Listed after = ListAll(&list);
  EXPECT_EQ(after.rows.size(), 6u);
  EXPECT_EQ(list.Count(), 6);
}

TEST(CallListThreadsTest, TwoThousandAddsInterleavedWithListingsAndDeletions) {
  constexpr int kAdds = 2000;
  CIncomingCallList list;
  ASSERT_TRUE(list.Open(testing::PrivateWorld::Dir("interleave") + "/Anrufe.dbf"));
  std::atomic<int> added{0};
  std::atomic<int> listings_done{0};
  std::atomic<bool> add_failed{false};
  std::thread reader([&] {
    for (int i = 0; i < kAdds; ++i) {
      // Every 200 calls wait for one more listing, so the two threads
      // certainly interleave however the scheduler runs them.
      while (i % 200 == 100 && listings_done.load() < i / 200 + 1) std::this_thread::yield();
      if (!list.Add(CallNo(i))) add_failed = true;
      added.fetch_add(1);
    }
  });
  std::set<int> deleted;
  int listings = 0;
  bool done = false;
  while (!done) {
    done = added.load() == kAdds;
    int added_before = added.load();
    Listed l = ListAll(&list);
    ++listings;
    listings_done.store(listings);
    ASSERT_TRUE(l.ok) << l.problem;
    // Everything added before the listing began is in it, but what was deleted.
    ASSERT_GE(l.rows.size() + deleted.size(), static_cast<size_t>(added_before));
    if (listings % 3 == 0 && l.rows.size() >= 4) {
      // Delete a range of physical numbers, the highest first (as the entry
      // points do), so the numbers still to go do not move.
      std::map<int32_t, int> by_recno(l.rows.begin(), l.rows.end());
      int32_t to = static_cast<int32_t>(by_recno.size()) / 2 + 2;
      int32_t from = to - 3;
      for (int32_t r = to; r > from; --r) {
        ASSERT_TRUE(list.Delete(static_cast<uint32_t>(r))) << r;
        deleted.insert(by_recno.at(r));
      }
      list.Pack();
    }
  }
  reader.join();
  EXPECT_FALSE(add_failed.load());
  Listed final = ListAll(&list);
  ASSERT_TRUE(final.ok) << final.problem;
  std::set<int> present;
  for (auto& row : final.rows) present.insert(row.second);
  EXPECT_EQ(present.size() + deleted.size(), static_cast<size_t>(kAdds));
  for (int i = 0; i < kAdds; ++i) {
    EXPECT_NE(present.count(i) > 0, deleted.count(i) > 0) << "call " << i;
  }
  EXPECT_EQ(list.Count(), static_cast<int32_t>(present.size()));
  EXPECT_GT(listings, kAdds / 200);
}

TEST(CallListThreadsTest, ChargesAddedDuringAListingAreKept) {
  CChargeList list;
  ASSERT_TRUE(list.Open(testing::PrivateWorld::Dir("charges") + "/Entgelte.dbf"));
  constexpr int kAdds = 500;
  std::thread reader([&list] {
    for (int i = 0; i < kAdds; ++i) {
      CChargeRecord r;
      r.time = {2004, 1, 1, 0, 0, 0};
      r.number = std::to_string(i);
      r.units = static_cast<uint32_t>(i);
      EXPECT_TRUE(list.Add(r));
    }
  });
  for (int round = 0; round < 20; ++round) {
    CChargeRecord r;
    int last = -1;
    for (int32_t n = list.First(&r); n > 0; n = list.Next(&r)) {
      // Equal keys list in record order: the units climb.
      ASSERT_GT(static_cast<int>(r.units), last);
      ASSERT_EQ(r.number, std::to_string(r.units));
      last = static_cast<int>(r.units);
    }
  }
  reader.join();
  EXPECT_EQ(list.Count(), kAdds);
}

}  // namespace
}  // namespace nb
