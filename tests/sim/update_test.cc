// The update protocol: blocks, records, the restart after each block, the
// block-ready report and the reset.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace nb::testing {
namespace {

using Steady = std::chrono::steady_clock;

// A binary update record: LL, address high, address low, type, data.
Bytes Record(uint16_t address, uint8_t type, const Bytes& data) {
  Bytes r{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address), type};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

const Bytes kEnd = {0x00, 0x00, 0x00, 0x01};

std::string Fnv1a64(const std::vector<Bytes>& records) {
  uint64_t h = 14695981039346656037ULL;
  for (const Bytes& r : records) {
    for (uint8_t b : r) {
      h ^= b;
      h *= 1099511628211ULL;
    }
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

class SimUpdateTest : public SimTest {
 protected:
  void SetUp() override {
    NbSim::Options o;
    o.restart_ms = 4000;  // 400 ms real
    StartSim(o);
  }

  // Sends one block; returns the time its end record was confirmed.
  Steady::time_point SendBlock(uint8_t type, const std::vector<Bytes>& records) {
    EXPECT_EQ(Ask(0x90, {type}), (Bytes{0xFF, 0xD0, 0x00}));
    Steady::time_point t;
    for (const Bytes& r : records) {
      EXPECT_EQ(Ask(0x91, r), (Bytes{0xFF, 0xD1, 0x00}));
      t = Steady::now();
    }
    return t;
  }
};

TEST_F(SimUpdateTest, TwoBlocksEachFollowedByARestartAndTheReadyReport) {
  std::vector<Bytes> block1 = {Record(0x0000, 0x00, Bytes(16, 0xA5)),
                               Record(0x0010, 0x00, Bytes(255, 0x11)),  // escaped bytes
                               Record(0xFFFF, 0x04, {0x7E, 0x7D}), kEnd};
  std::vector<Bytes> block2 = {Record(0x1000, 0x00, {1, 2, 3}), kEnd};
  for (const auto& [block, type] : {std::pair{&block1, uint8_t{1}}, std::pair{&block2, uint8_t{1}}}) {
    Steady::time_point end = SendBlock(type, *block);
    // Restarting: deaf to everything, even the identification.
    client_.SendCommand(0x09);
    EXPECT_TRUE(client_.Quiet(100));
    Bytes ready = Next(2000);
    EXPECT_EQ(ready, (Bytes{0xFF, 0xB0, 0x00}));
    EXPECT_GE(Steady::now() - end, std::chrono::milliseconds(380));
    EXPECT_EQ(Ask(0x09)[2], 0);  // answers again
  }
  Json s = sim_.State();
  const Json& u = s["updates"];
  ASSERT_EQ(u.size(), 2u);
  size_t bytes1 = 0;
  for (const Bytes& r : block1) bytes1 += r.size();
  EXPECT_EQ(u[0]["type"].AsInt(), 1);
  EXPECT_EQ(u[0]["records"].AsInt(), 4);
  EXPECT_EQ(u[0]["bytes"].AsInt(), static_cast<int64_t>(bytes1));
  EXPECT_EQ(u[0]["fnv1a64"].AsString(), Fnv1a64(block1));
  EXPECT_TRUE(u[0]["complete"].AsBool());
  EXPECT_EQ(u[1]["records"].AsInt(), 2);
  EXPECT_EQ(u[1]["bytes"].AsInt(), 11);
  EXPECT_EQ(u[1]["fnv1a64"].AsString(), Fnv1a64(block2));
  EXPECT_EQ(s["counters"]["restarts"].AsInt(), 2);
  EXPECT_GE(s["counters"]["frames_ignored"].AsInt(), 2);
}

TEST_F(SimUpdateTest, RestartTimeIsConfigurable) {
  ASSERT_EQ(sim_.Command("restart-ms 6000"), "ok");  // 600 ms real
  Steady::time_point end = SendBlock(5, {Record(0, 0, {9}), kEnd});
  EXPECT_TRUE(client_.Quiet(400));
  EXPECT_EQ(Next(2000), (Bytes{0xFF, 0xB0, 0x00}));
  EXPECT_GE(Steady::now() - end, std::chrono::milliseconds(550));
  EXPECT_EQ(sim_.State()["updates"][0]["type"].AsInt(), 5);
}

TEST_F(SimUpdateTest, RecordsAreChecked) {
  struct Case {
    const char* name;
    Bytes record;
    uint8_t status;
  };
  EXPECT_EQ(Ask(0x91, Record(0, 0, {1}))[2], 1) << "a record before any block";
  EXPECT_EQ(Ask(0x90, {2})[2], 2) << "update type 2";
  EXPECT_EQ(Ask(0x90, {4}), (Bytes{0xFF, 0xD0, 0x00}));
  const Case cases[] = {
      {"shorter than its LL", {0x05, 0x00, 0x00, 0x00, 1, 2}, 2},
      {"longer than its LL", {0x01, 0x00, 0x00, 0x00, 1, 2}, 2},
      {"no type byte", {0x00, 0x00, 0x00}, 2},
      {"good", Record(0x0100, 0x00, {1, 2, 3, 4}), 0},
      {"empty data", Record(0x0104, 0x00, {}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(0x91, c.record)[2], c.status) << c.name;
  Json s = sim_.State();
  const Json& b = s["updates"][0];
  EXPECT_EQ(b["type"].AsInt(), 4);
  EXPECT_EQ(b["records"].AsInt(), 2);
  EXPECT_FALSE(b["complete"].AsBool());
}

TEST_F(SimUpdateTest, BlockInitThreeResetsWithoutAReadyReport) {
  SendBlock(1, {Record(0, 0, {1, 2})});
  EXPECT_EQ(Ask(0x90, {3}), (Bytes{0xFF, 0xD0, 0x00}));
  client_.SendCommand(0x09);
  EXPECT_TRUE(client_.Quiet(100));
  // Back after the restart time; no block-ready report for a reset.
  Bytes a;
  Steady::time_point deadline = Steady::now() + std::chrono::seconds(2);
  bool answered = false;
  while (!answered && Steady::now() < deadline) {
    answered = client_.Exchange(0x09, {}, &a, 100);
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(a[1], 0x49);
  // What follows are only late answers to the status requests above (one
  // may have missed its 100 ms), never a block-ready report.
  Bytes more;
  while (client_.Receive(&more, 200)) EXPECT_EQ(more[1], 0x49);
  Json s = sim_.State();
  EXPECT_TRUE(s["updates"][0]["aborted"].AsBool());
  EXPECT_EQ(s["counters"]["resets"].AsInt(), 1);
  // The aborted block takes no more records.
  EXPECT_EQ(Ask(0x91, Record(2, 0, {3}))[2], 1);
}

}  // namespace
}  // namespace nb::testing
