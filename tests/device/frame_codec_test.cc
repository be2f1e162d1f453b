/*
 * Tests the framing of payloads for the device link in both directions against a second, simpler
 * implementation kept here. BitwiseFcs and HandFrame build the expected bytes without the codec,
 * so an error in its table or escaping shows as a difference. Encoded frames come from Encode or
 * BuildFrame; received bytes go through Feed into a Recorder, or singly through Decode. The stream
 * tests depend on the receiver keeping its state from one byte to the next, so helpers that need a
 * clean start create their own codec.
 */
#include "nbcapi/device/frame_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nbcapi/common/hex_text.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. A bad
// literal is reported, but the test goes on.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(ParseHex(hex, &out, &error)) << hex << ": " << error;
  return out;
}

// The check sequence bit by bit, without the table: each payload byte enters
// complemented, LSB first, through the reflected polynomial 0x8408.
uint16_t BitwiseFcs(const Bytes& payload) {
  // The start value and the final inversion cancel out for an empty payload, which gives 0. That
  // is why two zero check bytes alone form a valid frame in the stream test.
  uint16_t fcs = 0xFFFF;
  for (uint8_t b : payload) {
    // ~b is computed as an int with its upper bits set. The cast keeps the low eight, so the high
    // byte of fcs is not flipped as well.
    fcs ^= static_cast<uint8_t>(~b);
    for (int i = 0; i < 8; ++i) fcs = (fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1;
  }
  return fcs ^ 0xFFFF;
}

// A frame built by hand from the layout: flag, escaped payload, escaped check
// bytes (high first), flag. `fcs` lets a test send a wrong check sequence.
Bytes HandFrame(const Bytes& payload, uint16_t fcs) {
  Bytes out{0x7E};
  auto put = [&out](uint8_t b) {
    // An escaped byte becomes 7D and the byte with bit 5 flipped: 7E goes out as 7D 5E, 11 as 7D
    // 31. The check bytes pass through here too, since they can take these values.
    if (b == 0x7E || b == 0x7D || b == 0x11 || b == 0x13) {
      out.push_back(0x7D);
      out.push_back(b ^ 0x20);
    } else {
      out.push_back(b);
    }
  };
  for (uint8_t b : payload) put(b);
  put(static_cast<uint8_t>(fcs >> 8));
  put(static_cast<uint8_t>(fcs & 0xFF));
  out.push_back(0x7E);
  return out;
}
Bytes HandFrame(const Bytes& payload) { return HandFrame(payload, BitwiseFcs(payload)); }

// Encode replaces pointer and length with those of the frame. The bytes are copied out so that the
// result does not depend on the codec's later use. An empty result means the payload was refused.
Bytes EncodeBytes(FrameCodec* codec, const Bytes& payload) {
  const uint8_t* p = payload.data();
  size_t n = payload.size();
  if (codec->Encode(FrameCodec::kChannel, &p, &n) == 0) return {};
  return Bytes(p, p + n);
}

// Records Feed's events as "ff 09" / "discarded".
class Recorder : public FrameReporter {
 public:
  void OnPayload(const uint8_t* payload, size_t size) override {
    // Turned into text during the call, so the payload pointer is not kept. An empty payload is
    // recorded as "", which differs from no event.
    events.push_back(HexBytes(payload, size));
  }
  void OnDiscarded() override { events.push_back("discarded"); }
  std::vector<std::string> events;
};

std::vector<std::string> DecodeAll(const Bytes& stream) {
  FrameCodec codec;
  Recorder rec;
  codec.Feed(FrameCodec::kChannel, stream.data(), stream.size(), &rec);
  return rec.events;
}

TEST(FrameCodecTest, KnownFramesEncodeAndDecode) {
  struct Case {
    const char* payload;
    const char* frame;
  } cases[] = {
      {"ff 09", "7e ff 09 9d fe 7e"},
      {"ff 80 01", "7e ff 80 01 ab 31 7e"},
      {"ff 7e 11", "7e ff 7d 5e 7d 31 5d a8 7e"},
      // Every escaped byte, and the bytes one bit away from them, which are not.
      {"7d 13 5e 5d 31 33", ""},
  };
  for (const Case& c : cases) {
    Bytes payload = FromHex(c.payload);
    // An empty frame text means that the expected bytes come from HandFrame.
    Bytes expected = *c.frame ? FromHex(c.frame) : HandFrame(payload);
    FrameCodec codec;
    EXPECT_EQ(HexBytes(EncodeBytes(&codec, payload)), HexBytes(expected)) << c.payload;
    EXPECT_EQ(DecodeAll(expected), std::vector<std::string>{HexBytes(payload)}) << c.payload;
  }
}

TEST(FrameCodecTest, CheckSequenceMatchesBitwiseComputation) {
  FrameCodec codec;
  const Bytes abc{'a', 'b', 'c'};
  // The literal ties both computations to a known value; comparing them only with each other would
  // miss an error they share.
  EXPECT_EQ(codec.CheckSequence(abc.data(), abc.size()), 0xA86E);
  EXPECT_EQ(BitwiseFcs(abc), 0xA86E);
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 1 to 1024, the range Encode accepts. The fixed seed repeats the same
    // payloads on each run.
    Bytes payload(1 + rng() % 1024);
    for (auto& b : payload) b = static_cast<uint8_t>(rng());
    ASSERT_EQ(codec.CheckSequence(payload.data(), payload.size()), BitwiseFcs(payload));
    // And the frame is the hand-built one, every byte escaped as it should be.
    ASSERT_EQ(EncodeBytes(&codec, payload), HandFrame(payload)) << "round " << round;
  }
}

TEST(FrameCodecTest, BuildFramePutsAddressAndCommandFirst) {
  FrameCodec codec;
  const uint8_t data[] = {0x11, 0x00};
  // Goes in as the number of data bytes and comes back as the number of frame bytes, so it must be
  // set again before the next call.
  size_t length = sizeof data;
  const uint8_t* frame = nullptr;
  ASSERT_TRUE(codec.BuildFrame(0, 0xFF, 0x87, data, &length, &frame));
  EXPECT_EQ(HexBytes(frame, length), HexBytes(HandFrame({0xFF, 0x87, 0x11, 0x00})));

  // No data: the payload is address and command.
  length = 0;
  ASSERT_TRUE(codec.BuildFrame(0, 0xFF, 0x09, nullptr, &length, &frame));
  EXPECT_EQ(HexBytes(frame, length), "7e ff 09 9d fe 7e");
}

TEST(FrameCodecTest, PayloadLengthLimits) {
  FrameCodec codec;
  Bytes data(1023, 0x7E);  // every byte escaped: the longest frames
  const uint8_t sentinel = 0;
  // Pointing at a known address shows whether a refused call leaves the output alone.
  const uint8_t* frame = &sentinel;

  // Address and command take two of the 1024 payload bytes, so 1022 data bytes are the most that
  // fit.
  size_t length = 1022;
  ASSERT_TRUE(codec.BuildFrame(0, 0xFF, 0x91, data.data(), &length, &frame));
  Bytes payload1024(1024, 0x7E);
  payload1024[0] = 0xFF;
  payload1024[1] = 0x91;
  EXPECT_EQ(Bytes(frame, frame + length), HandFrame(payload1024));

  frame = &sentinel;
  length = 1023;
  EXPECT_FALSE(codec.BuildFrame(0, 0xFF, 0x91, data.data(), &length, &frame));
  EXPECT_EQ(length, 1023u);
  EXPECT_EQ(frame, &sentinel);

  // These sizes lie just outside the accepted range of 1 to 1024.
  for (size_t size : {size_t{0}, size_t{1025}}) {
    Bytes payload(size, 0x7E);
    const uint8_t* in = payload.data();
    size_t n = size;
    EXPECT_EQ(codec.Encode(0, &in, &n), 0u) << size;
    EXPECT_EQ(in, payload.data()) << size;
    EXPECT_EQ(n, size) << size;
  }

  // 1024 bytes, all escaped, whose check sequence (0x1311) needs escaping
  // too: the frame fills the whole output area.
  Bytes longest(1016, 0x7D);
  // These eight bytes complete the 1024 and steer the check sequence to 0x1311. With all bytes
  // doubled the frame has 1 + 2048 + 4 + 1 = 2054 bytes.
  for (uint8_t b : FromHex("7e 7d 7e 13 11 7d 11 7d")) longest.push_back(b);
  ASSERT_EQ(BitwiseFcs(longest), 0x1311);
  Bytes frame1024 = EncodeBytes(&codec, longest);
  EXPECT_EQ(frame1024.size(), frame::kMaxFrame);
  EXPECT_EQ(frame1024, HandFrame(longest));
  EXPECT_EQ(DecodeAll(frame1024), std::vector<std::string>{HexBytes(longest)});
}

TEST(FrameCodecTest, StreamsResynchroniseAndReportEveryFrame) {
  const Bytes a = FromHex("ff 09");
  const Bytes b = FromHex("ff 7e 11 13 7d");
  Bytes fa = HandFrame(a), fb = HandFrame(b);
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Bytes fb_shared(fb.begin() + 1, fb.end());  // without its opening flag
  // Flips one bit of the first check byte, 9D to 9C, and leaves the payload intact.
  Bytes bad = HandFrame(a, BitwiseFcs(a) ^ 0x0100);
  Bytes too_long_payload(1025, 0x42);
  Bytes max_payload(1024, 0x42);
  const std::string A = HexBytes(a), B = HexBytes(b), D = "discarded";

  // What lies between two flags decides the event: nothing is silent, a single byte is discarded,
  // and two matching check bytes give an empty payload. A closing flag may also open the next
  // frame, even after a discarded one. In the escape row 7D 7E decodes to 5E, so the frame runs on
  // to the following flag.
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::string> events;
  } cases[] = {
      {"shared flag", cat({fa, fb_shared}), {A, B}},
      {"two flags", cat({fa, fb}), {A, B}},
      {"garbage before the first flag is ignored", cat({FromHex("01 02 7d 11"), fa}), {A}},
      {"repeated flags", cat({FromHex("7e 7e 7e"), fa, FromHex("7e 7e"), fb}), {A, B}},
      {"wrong check sequence, then a good frame", cat({bad, fa}), {D, A}},
      {"one byte between flags is discarded", cat({FromHex("7e 01 7e"), fb_shared}), {D, B}},
      {"check bytes only give an empty payload", FromHex("7e 00 00 7e"), {""}},
      {"escape before a flag is data, not an abort",
       cat({FromHex("7e ff 7d 7e"), Bytes{static_cast<uint8_t>(BitwiseFcs({0xFF, 0x5E}) >> 8),
                                          static_cast<uint8_t>(BitwiseFcs({0xFF, 0x5E}))},
            FromHex("7e")}),
       {"ff 5e"}},
      {"over-long frame is discarded, the next decodes", cat({HandFrame(too_long_payload), fa}),
       {D, A}},
      {"over-long frame sharing its closing flag", cat({HandFrame(too_long_payload), fb_shared}),
       {D, B}},
      {"1024 payload bytes decode", cat({HandFrame(max_payload), fa}), {HexBytes(max_payload), A}},
      {"unterminated frame reports nothing", Bytes(fa.begin(), fa.end() - 1), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.stream), c.events) << c.name;
  }
}

TEST(FrameCodecTest, EverySingleBitErrorIsDiscardedAndTheNextFrameDecodes) {
  const Bytes payload = FromHex("ff 41 00 31 32 33 7e 00");
  const Bytes good = HandFrame(payload);
  const Bytes next = HandFrame(FromHex("ff 49 00"));
  // Leaves out the opening and closing flags; only bytes between them are damaged.
  for (size_t byte = 1; byte + 1 < good.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes stream = good;
      stream[byte] ^= static_cast<uint8_t>(1 << bit);
      stream.insert(stream.end(), next.begin(), next.end());
      std::vector<std::string> events = DecodeAll(stream);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), "ff 49 00") << "byte " << byte << " bit " << bit;
      // The number of discards is left open because a flipped bit can turn a byte into a flag and
      // split the frame.
      for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], "discarded") << "byte " << byte << " bit " << bit;
      }
      // At least one discard must precede the good frame, so the damage cannot pass unreported.
      EXPECT_GE(events.size(), 2u) << "byte " << byte << " bit " << bit;
    }
  }
}

TEST(FrameCodecTest, BytesMayArriveSplitAnyWay) {
  // Decode byte by byte through Decode itself; the payload pointer is valid
  // at the byte that completes the frame, and length is 0 at every other.
  const Bytes payload = FromHex("ff 4e 00 7d 7e 11 13 01");
  const Bytes stream = HandFrame(payload);
  FrameCodec codec;
  int completes = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    const uint8_t* p = nullptr;
    // Starts at a non-zero value to prove that Decode itself writes the 0.
    size_t length = 99;
    uint16_t r = codec.Decode(0, stream[i], &p, &length);
    if (i + 1 == stream.size()) {
      ASSERT_EQ(r, FrameCodec::kPayload);
      EXPECT_EQ(Bytes(p, p + length), payload);
      ++completes;
    } else {
      EXPECT_EQ(r, FrameCodec::kNothing) << i;
      EXPECT_EQ(length, 0u) << i;
    }
  }
  EXPECT_EQ(completes, 1);
}

TEST(FrameCodecTest, OnlyChannelZeroWhileInUse) {
  FrameCodec codec;
  const Bytes payload = FromHex("ff 09");
  const Bytes frame = HandFrame(payload);
  // All refused calls go to the one codec, so the check on channel 0 afterwards would notice any
  // trace they left.
  for (int channel : {1, -1, 2, 255}) {
    size_t length = 0;
    const uint8_t* out = nullptr;
    EXPECT_FALSE(codec.BuildFrame(channel, 0xFF, 0x09, nullptr, &length, &out)) << channel;
    const uint8_t* in = payload.data();
    size_t n = payload.size();
    EXPECT_EQ(codec.Encode(channel, &in, &n), 0u) << channel;
    Recorder rec;
    codec.Feed(channel, frame.data(), frame.size(), &rec);
    EXPECT_TRUE(rec.events.empty()) << channel;
  }
  // Channel 0 still works, and refused bytes did not disturb its receiver.
  Recorder rec;
  codec.Feed(0, frame.data(), frame.size(), &rec);
  EXPECT_EQ(rec.events, std::vector<std::string>{"ff 09"});

  // After Release channel 0 is refused like the others, and Decode must still set the length to 0.
  codec.Release();
  size_t length = 0;
  const uint8_t* out = nullptr;
  EXPECT_FALSE(codec.BuildFrame(0, 0xFF, 0x09, nullptr, &length, &out));
  const uint8_t* in = payload.data();
  size_t n = payload.size();
  EXPECT_EQ(codec.Encode(0, &in, &n), 0u);
  size_t dlen = 5;
  const uint8_t* p = nullptr;
  EXPECT_EQ(codec.Decode(0, 0x7E, &p, &dlen), FrameCodec::kNothing);
  EXPECT_EQ(dlen, 0u);
}

}  // namespace
}  // namespace nb
