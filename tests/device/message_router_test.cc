/*
 * Hands raw payloads to RouteMessage and checks both the returned result and what reached the
 * sink. Payload puts 0xFF and the code before the data, and RecordingSink turns each call into a
 * line of text and keeps a copy of its bytes. The first test compares exact calls and blocks for
 * chosen payloads; the second runs through all 256 codes and checks which path each one takes.
 */
#include "nbcapi/device/message_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "nbcapi/common/hex_text.h"
#include "nbcapi/device/command_set.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes every call down as one line, copying the data it was shown.
class RecordingSink : public MessageSink {
 public:
  // Puts the block size and the record size into the same line, so one string comparison covers
  // both: 3/240 is a short record, 60/60 a full one.
  void OnAnswer(const Answer& a) override {
    char buf[96];
    std::snprintf(buf, sizeof buf, "answer %02x status %d extra %u block %zu/%zu", a.code,
                  a.status, a.extra, a.block_size, a.record_size);
    calls.push_back(buf);
    // An empty block adds an empty entry too, so an answer without data is still compared with the
    // expected block.
    blocks.emplace_back(a.block, a.block + a.block_size);
  }
  void OnIndication(uint8_t code, const uint8_t* data, size_t size) override {
    char buf[48];
    std::snprintf(buf, sizeof buf, "indication %02x size %zu", code, size);
    calls.push_back(buf);
    blocks.emplace_back(data, data + size);
  }
  // Adds no entry to blocks, which is how the table test knows that a refusal has no data to
  // compare.
  void SendConfirmation(uint8_t code, uint8_t byte) override {
    // What goes on the wire: the code plus 0x40 and the one byte.
    calls.push_back("send " + HexBytes({static_cast<uint8_t>(code + 0x40), byte}));
  }
  std::vector<std::string> calls;
  std::vector<Bytes> blocks;
};

Bytes Payload(uint8_t code, Bytes data) {
  // Without data the payload is the two leading bytes alone, which an indication accepts and a
  // response does not.
  Bytes p(2 + data.size());
  p[0] = 0xFF;
  p[1] = code;
  std::copy(data.begin(), data.end(), p.begin() + 2);
  return p;
}

// Neighbouring bytes differ, so a block that starts one byte off is noticed. Values wrap after
// 0xFF: counting from 0x20, index 224 is 0 again.
Bytes Counting(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Takes its first argument by value, so a braced status byte such as {0} can be passed and
// extended.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cases differ in where the status goes. 0x41 and 0x4C take it off the block; 0x43, 0x49 and
// 0x4E leave it as the first block byte. 0x4A reports status 0 and puts its first byte in extra,
// and 0xC0 reads extra before the status. For ident, 1 + 300 data bytes are cut to 257: the status
// and the first 256 of the rest.
TEST(MessageRouterTest, RoutesByCode) {
  const Bytes msn = Counting(240, 1);
  struct Case {
    const char* name;
    Bytes payload;
    RouteResult result;
    std::string call;  // empty: nothing called
    Bytes block;       // the data shown with the call
  } cases[] = {
      {"rspGetMSN wakes the request with a 240-byte block",
       Payload(0x41, Concat({0}, msn)), RouteResult::kAnswer,
       "answer 41 status 0 extra 0 block 240/240", msn},
      {"a short record is handed over as far as it came", Payload(0x41, {0, 9, 8, 7}),
       RouteResult::kAnswer, "answer 41 status 0 extra 0 block 3/240", {9, 8, 7}},
      {"a status without a record", Payload(0x41, {5}), RouteResult::kAnswer,
       "answer 41 status 5 extra 0 block 0/240", {}},
      {"misc keeps at most 60 bytes", Payload(0x4C, Concat({0}, Counting(70, 0))),
       RouteResult::kAnswer, "answer 4c status 0 extra 0 block 60/60", Counting(60, 0)},
      {"ident keeps all data, at most 257 bytes", Payload(0x49, Concat({0}, Counting(300, 0x20))),
       RouteResult::kAnswer, "answer 49 status 0 extra 0 block 257/0",
       Concat({0}, Counting(256, 0x20))},
      {"ring lock keeps 41 bytes, status first", Payload(0x4E, Counting(45, 3)),
       RouteResult::kAnswer, "answer 4e status 3 extra 0 block 41/0", Counting(41, 3)},
      {"call-waiting tone keeps status and all bytes", Payload(0x43, {0, 1, 0, 1, 1}),
       RouteResult::kAnswer, "answer 43 status 0 extra 0 block 5/0", {0, 1, 0, 1, 1}},
      {"check code counts as success", Payload(0x4A, {7, 1}), RouteResult::kAnswer,
       "answer 4a status 0 extra 7 block 0/0", {}},
      {"external diversion answer: status only", Payload(0x48, {2, 1, 1}), RouteResult::kAnswer,
       "answer 48 status 2 extra 0 block 0/0", {}},
      {"cnfDial: extra value, then status", Payload(0xC0, {5, 0}), RouteResult::kAnswer,
       "answer c0 status 0 extra 5 block 0/0", {}},
      {"cnfSetMSN with a failure status", Payload(0xC1, {2}), RouteResult::kAnswer,
       "answer c1 status 2 extra 0 block 0/0", {}},
      {"unknown confirmation code still answers", Payload(0xD5, {0}), RouteResult::kAnswer,
       "answer d5 status 0 extra 0 block 0/0", {}},
      {"device request 0x20 is refused", Payload(0x20, {1, 2}), RouteResult::kRefused,
       "send 60 ff", {}},
      {"device request 0x00 is refused", Payload(0x00, {}), RouteResult::kRefused, "send 40 ff",
       {}},
      {"unknown indication 0xA7 is refused", Payload(0xA7, {}), RouteResult::kRefused,
       "send e7 ff", {}},
      {"a set command code from the device is refused", Payload(0x81, {0}),
       RouteResult::kRefused, "send c1 ff", {}},
      {"unknown response 0x50 is dropped", Payload(0x50, {0}), RouteResult::kDropped, "", {}},
      {"response code 0x40 is dropped", Payload(0x40, {0}), RouteResult::kDropped, "", {}},
      {"response code 0x7F is dropped", Payload(0x7F, {0}), RouteResult::kDropped, "", {}},
      {"indStatus goes to its handler", Payload(0xA0, {0, 1, 2}), RouteResult::kIndication,
       "indication a0 size 3", {0, 1, 2}},
      {"indNextUpdBlockReady goes to its handler", Payload(0xB0, {0}), RouteResult::kIndication,
       "indication b0 size 1", {0}},
      {"an indication without data", Payload(0xA1, {}), RouteResult::kIndication,
       "indication a1 size 0", {}},
      {"no command code", Bytes{0xFF}, RouteResult::kMalformed, "", {}},
      {"empty payload", Bytes{}, RouteResult::kMalformed, "", {}},
      {"response without status", Payload(0x41, {}), RouteResult::kMalformed, "", {}},
      {"confirmation without status", Payload(0xC7, {}), RouteResult::kMalformed, "", {}},
      {"cnfDial without its status", Payload(0xC0, {5}), RouteResult::kMalformed, "", {}},
      {"check code without data", Payload(0x4A, {}), RouteResult::kMalformed, "", {}},
  };
  for (const Case& c : cases) {
    // A new sink for each case keeps the index 0 below on the call of this payload.
    RecordingSink sink;
    EXPECT_EQ(RouteMessage(c.payload.data(), c.payload.size(), &sink), c.result) << c.name;
    // Dropped and malformed payloads must leave the sink untouched; the continue also keeps the
    // code from reading a call that does not exist.
    if (c.call.empty()) {
      EXPECT_TRUE(sink.calls.empty()) << c.name;
      continue;
    }
    // Has to stop the test on a wrong count, since the next line reads the first entry.
    ASSERT_EQ(sink.calls.size(), 1u) << c.name;
    EXPECT_EQ(sink.calls[0], c.call) << c.name;
    if (!sink.blocks.empty()) {
      // Compared as hex text so that a failure shows readable bytes.
      EXPECT_EQ(HexBytes(sink.blocks[0]), HexBytes(c.block)) << c.name;
    }
  }
}

// Every code, with one data byte: what it must do follows from the code
// ranges alone, and nothing the device initiates reaches the waiting request.
TEST(MessageRouterTest, EveryCodeTakesItsPath) {
  // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    RecordingSink sink;
    // 0xC0 needs two bytes, extra and status; with two zeros no code comes out as malformed.
    Bytes p = Payload(static_cast<uint8_t>(code), {0, 0});
    RouteResult r = RouteMessage(p.data(), p.size(), &sink);
    RouteResult expected;
    // Must come before the next range, which contains it. That leaves 0x40 and 0x4F to 0x7F to be
    // dropped.
    if (code >= 0x41 && code <= 0x4E) {
      expected = RouteResult::kAnswer;
    } else if (code >= 0x40 && code <= 0x7F) {
      expected = RouteResult::kDropped;
    } else if (code >= 0xC0) {
      // Confirmations answer up to 0xFF, whether or not the code is a known one.
      expected = RouteResult::kAnswer;
    } else if ((code >= 0xA0 && code <= 0xA5) || code == 0xB0) {
      expected = RouteResult::kIndication;
    } else {
      // What remains is 0x00 to 0x3F, 0x80 to 0x9F, 0xA6 to 0xAF and 0xB1 to 0xBF.
      expected = RouteResult::kRefused;
    }
    EXPECT_EQ(r, expected) << std::hex << code;
    // Answers, indications and refusals each make one call; a dropped message makes none.
    size_t calls = expected == RouteResult::kDropped ? 0 : 1;
    ASSERT_EQ(sink.calls.size(), calls) << std::hex << code;
    if (expected == RouteResult::kRefused) {
      char want[16];
      // The highest refused code, 0xBF, gives ff, so the sum still fits one byte.
      std::snprintf(want, sizeof want, "send %02x ff", (code + 0x40) & 0xFF);
      EXPECT_EQ(sink.calls[0], want);
    }
    if (expected == RouteResult::kAnswer) {
      // The first 9 characters are "answer " and two hex digits, enough to check the code without
      // the status and sizes, which differ between codes.
      EXPECT_EQ(sink.calls[0].substr(0, 9), std::string("answer ") + HexBytes({uint8_t(code)}));
    }
  }
}

}  // namespace
}  // namespace nb
