// Indications on demand: every form on the wire, queued one at a time behind
// the PC's confirmation, the missing confirmations counted.
#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace nb::testing {
namespace {

// Sends control commands to the simulator and checks the indication payloads that reach the
// client. A payload is 0xFF, a code and then data; the helpers take offsets into the data and add
// 2 themselves. The client answers an indication with its code plus 0x40, as the next one is held
// back until then or until the wait runs out, and the counters at the end show whether the answers
// matched up. This helper cuts a text at its first zero and returns a completely filled field
// whole, since substr then gets npos.
std::string Field(const Bytes& p, size_t at, size_t size) {
  std::string s(p.begin() + 2 + at, p.begin() + 2 + at + size);
  return s.substr(0, s.find('\0'));
}

// Low byte first: 300 arrives as 2C 01 and gives 44 + 1 * 256.
unsigned U16(const Bytes& p, size_t at) { return p[2 + at] | p[3 + at] << 8; }

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The five time bytes at `at` are the current local time (within a minute).
void ExpectNow(const Bytes& p, size_t at) {
  std::tm tm = LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, so May 2017 is held as 117 and 4 and is expected
  // as 17 and 5.
  EXPECT_EQ(p[2 + at], tm.tm_year % 100);
  EXPECT_EQ(p[2 + at + 1], tm.tm_mon + 1);
  EXPECT_EQ(p[2 + at + 2], tm.tm_mday);
  // Compared as minutes of the day, so that 10:59 against 11:00 is a difference of 1 although the
  // hour has changed.
  int minutes = p[2 + at + 3] * 60 + p[2 + at + 4];
  EXPECT_LE(std::abs(minutes - (tm.tm_hour * 60 + tm.tm_min)), 1);
}

using SimIndicationTest = SimTest;

TEST_F(SimIndicationTest, RingAndIdleInEveryStatusForm) {
  struct Case {
    const char* form;  // empty: the default (92)
    size_t length;
    size_t caller_size;
    long time_at;  // -1: none
  };
  // The lengths follow from the layout: 8 bytes, 4 states and 4 callers of 20 make 92, and five
  // time bytes make 97. With callers of 32 the time starts at 12 + 128 = 140 and the total is 145.
  const Case cases[] = {{"", 92, 20, -1}, {"97", 97, 20, 92}, {"145", 145, 32, 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string form = *c.form ? std::string(" ") + c.form : "";
    ASSERT_EQ(sim_.Command("ring 1 0123" + form), "ok");
    Bytes p = Next();
    ASSERT_EQ(p.size(), 2 + c.length);
    EXPECT_EQ(p[1], 0xA0);
    client_.SendCommand(0xE0, {0});
    ASSERT_EQ(sim_.Command("ring 3 " + std::string(c.caller_size, '9') + form), "ok")
        << "a caller that fills its field";
    p = Next();  // the second, with both extensions ringing
    ASSERT_EQ(p.size(), 2 + c.length);
    client_.SendCommand(0xE0, {0});
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(p[2 + i], 0);
    // One state byte per extension from data offset 8. Extension 1 still rings from the first
    // command, so each indication carries the state of all four.
    EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 14), (Bytes{0, 1, 0, 1}));
    EXPECT_EQ(Field(p, 12 + c.caller_size * 1, c.caller_size), "0123");
    // Caller n starts at 12 + n * size, which for extension 3 in the 145 form is 12 + 96 = 108. A
    // full field has no closing zero and must not run into the time bytes behind it.
    EXPECT_EQ(Field(p, 12 + c.caller_size * 3, c.caller_size), std::string(c.caller_size, '9'));
    EXPECT_EQ(Field(p, 12, c.caller_size), "");
    if (c.time_at >= 0) ExpectNow(p, static_cast<size_t>(c.time_at));

    ASSERT_EQ(sim_.Command("idle 1" + form), "ok");
    p = Next();
    client_.SendCommand(0xE0, {0});
    ASSERT_EQ(sim_.Command("idle 3" + form), "ok");
    p = Next();
    client_.SendCommand(0xE0, {0});
    ASSERT_EQ(p.size(), 2 + c.length);
    EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 14), (Bytes{0, 0, 0, 0}));
  }
  // Three forms with four confirmed indications each make 12.
  Json c = CountersWhen("confirmations_received", 12);
  EXPECT_EQ(c["confirmations_received"].AsInt(), 12);
  EXPECT_EQ(c["confirmations_missing"].AsInt(), 0);
  EXPECT_EQ(sim_.State()["extensions"][1].Dump(), R"({"state":0,"caller":""})");
}

TEST_F(SimIndicationTest, ExtensionStateIsKeptBetweenIndications) {
  ASSERT_EQ(sim_.Command("ring 2 \"0170 55\""), "ok");
  client_.SendCommand(0xE0, {0});
  CountersWhen("confirmations_received", 1);
  EXPECT_EQ(sim_.State()["extensions"][2].Dump(), R"({"state":1,"caller":"0170 55"})");
}

TEST_F(SimIndicationTest, ChargeInBothForms) {
  struct Case {
    const char* command;
    size_t length, number_size;
    unsigned slot, units, seconds;
    int date[5];  // -1: the current time
  };
  // The length is 1 slot byte, the number field, 6 bytes of counts and 5 of time: 32 with a
  // 20-byte number, 44 with 32. Dates given in the command go out unchecked, even month 0, day 40
  // or hour 25.
  const Case cases[] = {
      {"charge 1 0301234 17 300", 32, 20, 1, 17, 300, {-1}},
      {"charge 0 0301234 65535 65535 44", 44, 32, 0, 65535, 65535, {-1}},
      {"charge 3 555 2 61 45 0 40 25 61", 32, 20, 3, 2, 61, {45, 0, 40, 25, 61}},
      {"charge 9 12345678901234567890123456789012 1 2 44 5 12 31 23 59", 44, 32, 9, 1, 2,
       {5, 12, 31, 23, 59}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(sim_.Command(c.command), "ok");
    Bytes p = Next();
    client_.SendCommand(0xE3, {0});
    ASSERT_EQ(p.size(), 2 + c.length);
    EXPECT_EQ(p[1], 0xA3);
    EXPECT_EQ(p[2], c.slot);
    std::string words(c.command);
    // The search starts at index 7, on the slot digit just after "charge ", so it finds the space
    // behind the slot and the number begins one further on.
    std::string number = words.substr(words.find(' ', 7) + 1);
    number = number.substr(0, number.find(' '));
    EXPECT_EQ(Field(p, 1, c.number_size), number);
    // Behind the number come units, seconds and a zero word of two bytes each, then the time at +
    // 6. With a 20-byte number that is offset 21 and the time at 27.
    size_t at = 1 + c.number_size;
    EXPECT_EQ(U16(p, at), c.units);
    EXPECT_EQ(U16(p, at + 2), c.seconds);
    EXPECT_EQ(U16(p, at + 4), 0u);
    if (c.date[0] < 0) {
      ExpectNow(p, at + 6);
    } else {
      for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p[2 + at + 6 + i], c.date[i]);
    }
  }
}

TEST_F(SimIndicationTest, UnsolicitedExternalDiversionAndRawPayloads) {
  ASSERT_EQ(sim_.Command("extdiv 2 5551001 0170123"), "ok");
  Bytes p = Next();
  ASSERT_EQ(p.size(), 50u);
  EXPECT_EQ(p[1], 0xA5);
  EXPECT_EQ(p[2], 2);
  EXPECT_EQ(Field(p, 2, 21), "5551001");
  EXPECT_EQ(Field(p, 23, 21), "0170123");
  client_.SendCommand(0xE5, {0});

  // A device request and an unknown indication: both wait for the PC's
  // answer; a response-class payload goes out on its own.
  ASSERT_EQ(sim_.Command("send ff 20 01 02"), "ok");
  EXPECT_EQ(Next(), (Bytes{0xFF, 0x20, 0x01, 0x02}));
  // The status 0xFF counts this answer as refused, yet it is still received and lets the next
  // payload go.
  client_.SendCommand(0x60, {0xFF});
  ASSERT_EQ(sim_.Command("send FFA7"), "ok");
  EXPECT_EQ(Next(), (Bytes{0xFF, 0xA7}));
  client_.SendCommand(0xE7, {0xFF});
  ASSERT_EQ(sim_.Command("send ff 41 00"), "ok");
  EXPECT_EQ(Next(), (Bytes{0xFF, 0x41, 0x00}));
  EXPECT_TRUE(client_.Quiet(50));
  // The answers E5, 60 and E7 were received in that order, so index 2 below is the last one. Only
  // the latter two carried 0xFF, hence two refused.
  Json c = CountersWhen("confirmations_received", 3);
  EXPECT_EQ(c["confirmations_received"].AsInt(), 3);
  EXPECT_EQ(c["confirmations_refused"].AsInt(), 2);
  EXPECT_EQ(c["confirmations_missing"].AsInt(), 0);
  EXPECT_EQ(sim_.State()["received"][2].AsString(), "ff e7 ff");
}

TEST_F(SimIndicationTest, IndicationsQueueBehindAnUnconfirmedOne) {
  // A wait of 10000 ms device time, 1 s real here.
  NbSim::Options o;
  o.confirm_ms = 10000;
  RestartSim(o);
  ASSERT_EQ(sim_.Command("ring 0 1"), "ok");
  ASSERT_FALSE(Next().empty());
  // The second waits for the first's confirmation; its command returns only
  // once it is on the line.
  auto second = std::async(std::launch::async, [this] {
    NbSim* sim = &sim_;
    return sim->Command("ring 1 2");
  });
  // 100 ms is well inside the 1 s wait, so the command can only be held up by the missing
  // confirmation.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_TRUE(client_.Quiet(10));
  client_.SendCommand(0xE0, {0});
  EXPECT_EQ(second.get(), "ok");
  Bytes p = Next();
  ASSERT_EQ(p.size(), 94u);
  EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 14), (Bytes{1, 1, 0, 0}));
  // Never confirmed: after the device's wait the next one goes anyway.
  ASSERT_EQ(sim_.Command("idle 0"), "ok");
  ASSERT_FALSE(Next().empty());
  client_.SendCommand(0xE0, {0});
  Json c = CountersWhen("confirmations_received", 2);
  EXPECT_EQ(c["confirmations_received"].AsInt(), 2);
  // Of the three indications only the second, ring 1, was left unconfirmed.
  EXPECT_EQ(c["confirmations_missing"].AsInt(), 1);
  EXPECT_EQ(c["indications_sent"].AsInt(), 3);
}

TEST_F(SimIndicationTest, BadArgumentsAreErrors) {
  // Many rows break one limit by the smallest step: extension 4, units 65536 for a two-byte field,
  // minute 256 for a byte, or a single hex digit for send.
  const char* commands[] = {
      "ring 4 1",        "ring 0 1 93",  "ring 0 123456789012345678901",  // 21 > 20
      "idle -1",         "idle 0 32",    "charge 4 1 2",
      "charge 0 1 65536 1", "charge 0 1 1 1 33", "charge 0 1 1 1 1 2 3",
      "charge 0 1 1 1 32 1 2 3 4 256", "extdiv 0 123456789012345678901 1",
      "send", "send 0", "send zz", "ring", "idle"};
  for (const char* c : commands) {
    EXPECT_EQ(sim_.Command(c).rfind("error: ", 0), 0u) << c;
  }
  // A refused command must not put anything on the line, not even in part.
  EXPECT_TRUE(client_.Quiet(50));
  EXPECT_EQ(Counters()["indications_sent"].AsInt(), 0);
}

}  // namespace
}  // namespace nb::testing
