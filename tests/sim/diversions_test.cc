// External diversions: stored per MSN and kind, reported one indication per
// diversion after the query, each waiting for the PC's confirmation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace nb::testing {
namespace {

Bytes Diversion(uint8_t kind, const std::string& msn, const std::string& target) {
  Bytes b(44, 0);
  b[0] = kind;
  std::copy(msn.begin(), msn.end(), b.begin() + 2);
  std::copy(target.begin(), target.end(), b.begin() + 23);
  return b;
}

struct Report {
  int kind;
  std::string msn, target;
  bool operator==(const Report& o) const {
    return kind == o.kind && msn == o.msn && target == o.target;
  }
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.kind << ", " << r.msn << ", " << r.target << "}";
}

Report Parse(const Bytes& p) {
  EXPECT_EQ(p.size(), 2u + 48u);
  if (p.size() < 50) return {};
  auto text = [&](size_t at) {
    std::string s(p.begin() + 2 + at, p.begin() + 2 + at + 21);
    return s.substr(0, s.find('\0'));
  };
  for (size_t i = 44; i < 48; ++i) EXPECT_EQ(p[2 + i], 0);
  EXPECT_EQ(p[3], 0);
  return Report{p[2], text(2), text(23)};
}

class SimDiversionTest : public SimTest {
 protected:
  void SetUp() override {
    NbSim::Options o;
    o.msns = "5551001,5551002,5551003";
    StartSim(o);
  }

  // Queries and collects the reports, confirming each.
  std::vector<Report> Query() {
    EXPECT_EQ(Ask(0x08), (Bytes{0xFF, 0x48, 0x00}));
    std::vector<Report> out;
    Bytes p;
    while (client_.Receive(&p, 500)) {
      EXPECT_EQ(p[1], 0xA5);
      out.push_back(Parse(p));
      client_.SendCommand(0xE5, {0x00});
    }
    return out;
  }
};

TEST_F(SimDiversionTest, EmptyMsnAppliesToEveryMsnOfTheLine) {
  EXPECT_EQ(Query().size(), 0u);
  ASSERT_EQ(Ask(0x88, Diversion(1, "", "12345")), (Bytes{0xFF, 0xC8, 0x00}));
  std::vector<Report> want = {
      {1, "5551001", "12345"}, {1, "5551002", "12345"}, {1, "5551003", "12345"}};
  EXPECT_EQ(Query(), want);

  // One MSN gets a second kind; clearing with an empty target removes one.
  ASSERT_EQ(Ask(0x88, Diversion(2, "5551002", "0170"))[2], 0);
  ASSERT_EQ(Ask(0x88, Diversion(1, "5551001", ""))[2], 0);
  want = {{1, "5551002", "12345"}, {1, "5551003", "12345"}, {2, "5551002", "0170"}};
  EXPECT_EQ(Query(), want);

  // An empty MSN and an empty target clear that kind everywhere.
  ASSERT_EQ(Ask(0x88, Diversion(1, "", ""))[2], 0);
  want = {{2, "5551002", "0170"}};
  EXPECT_EQ(Query(), want);
  Json stored = sim_.State()["records"]["externaldiversion"];
  EXPECT_EQ(stored.Dump(), R"([{"Kind":2,"ExtServedNumber":"5551002","ExtDivertNumber":"0170"}])");
  Json c = CountersWhen("confirmations_received", 7);
  EXPECT_EQ(c["confirmations_received"].AsInt(), 7);
  EXPECT_EQ(c["confirmations_missing"].AsInt(), 0);
}

TEST_F(SimDiversionTest, TheLineMsnsCanChange) {
  ASSERT_EQ(sim_.Command("msns 4711, 4712"), "ok");
  ASSERT_EQ(Ask(0x88, Diversion(0, "", "999"))[2], 0);
  std::vector<Report> want = {{0, "4711", "999"}, {0, "4712", "999"}};
  EXPECT_EQ(Query(), want);
  EXPECT_EQ(sim_.State()["msns"].Dump(), R"(["4711","4712"])");
}

TEST_F(SimDiversionTest, BadRecordsAreRefused) {
  EXPECT_EQ(Ask(0x88, Diversion(3, "5551001", "1"))[2], 2);  // kind above 2
  EXPECT_EQ(Ask(0x88, Bytes(43, 0))[2], 2);                   // short
  EXPECT_EQ(sim_.State()["records"]["externaldiversion"].size(), 0u);
}

TEST_F(SimDiversionTest, EachReportWaitsForItsConfirmation) {
  // A wait of 10000 ms device time, 1 s real here.
  NbSim::Options o;
  o.msns = "5551001,5551002,5551003";
  o.confirm_ms = 10000;
  RestartSim(o);
  ASSERT_EQ(Ask(0x88, Diversion(1, "", "12345"))[2], 0);
  // Timed from before the query: the first report cannot go out earlier, so
  // a slow test thread can only make the wait seen longer.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(0x08)[2], 0);
  Bytes first = Next();
  ASSERT_FALSE(first.empty());
  // Unconfirmed, the next report waits.
  EXPECT_TRUE(client_.Quiet(300));
  Bytes second = Next(3000);
  ASSERT_FALSE(second.empty());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(950));
  // Confirmed, the third follows without a wait of its own (only the first
  // counts as missing below).
  client_.SendCommand(0xE5, {0x00});
  Bytes third = Next(3000);
  ASSERT_FALSE(third.empty());
  client_.SendCommand(0xE5, {0x00});
  EXPECT_TRUE(client_.Quiet(50));
  Json c = CountersWhen("confirmations_received", 2);
  EXPECT_EQ(c["confirmations_missing"].AsInt(), 1);
  EXPECT_EQ(c["confirmations_received"].AsInt(), 2);
  EXPECT_EQ(Parse(third).msn, "5551003");
}

}  // namespace
}  // namespace nb::testing
