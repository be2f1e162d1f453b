#include "nbcapi/device/frame_codec.h"

namespace nb {

using frame::kEscape;
using frame::kEscapeBit;
using frame::kFlag;
using frame::NeedsEscape;

FrameCodec::FrameCodec() {
  for (uint32_t i = 0; i < table_.size(); ++i) table_[i] = frame::FcsTableEntry(i);
  // Two bytes at a time: the table is linear over XOR, so after bytes a, b
  // the sequence is pair_[a'] ^ table_[b'] (a', b' the complemented indexes
  // mixed with the running value).
  for (uint32_t i = 0; i < pair_.size(); ++i) {
    pair_[i] = static_cast<uint16_t>((table_[i] >> 8) ^ table_[table_[i] & 0xFF]);
  }
  assembly_.fill(0);
  output_.fill(0);
  rx_area_.fill(0);
  in_use_ = true;
}

void FrameCodec::Release() { in_use_ = false; }

uint16_t FrameCodec::CheckSequence(const uint8_t* payload, size_t size) const {
  uint16_t fcs = frame::kFcsInit;
  for (size_t i = 0; i < size; ++i) fcs = FcsStep(fcs, payload[i]);
  return fcs ^ frame::kFcsFinalXor;
}

// The transmitter runs from the opening flag to the closing flag in one call,
// so its states are the steps of this loop: flag, payload bytes, the high and
// then the low check byte, flag; each byte escaped as needed.
size_t FrameCodec::EncodePayload(const uint8_t* payload, size_t size) {
  uint8_t* out = output_.data();
  auto put = [&out](uint8_t b) {
    if (NeedsEscape(b)) {
      *out++ = kEscape;
      *out++ = b ^ kEscapeBit;
    } else {
      *out++ = b;
    }
  };
  uint32_t fcs = frame::kFcsInit;
  *out++ = kFlag;
  size_t i = 0;
  for (; i + 2 <= size; i += 2) {
    uint8_t a = payload[i], b = payload[i + 1];
    uint32_t x = fcs ^ (static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8) ^ 0xFFFF;
    fcs = pair_[x & 0xFF] ^ table_[(x >> 8) & 0xFF];
    put(a);
    put(b);
  }
  if (i < size) {
    fcs = FcsStep(static_cast<uint16_t>(fcs), payload[i]);
    put(payload[i]);
  }
  fcs ^= frame::kFcsFinalXor;
  put(static_cast<uint8_t>(fcs >> 8));
  put(static_cast<uint8_t>(fcs & 0xFF));
  *out++ = kFlag;
  return static_cast<size_t>(out - output_.data());
}

bool FrameCodec::BuildFrame(int channel, uint8_t address, uint8_t command, const uint8_t* data,
                            size_t* length, const uint8_t** frame) {
  if (!ChannelOk(channel) || *length > frame::kMaxData) return false;
  assembly_[frame::kAddressOffset] = address;
  assembly_[frame::kCommandOffset] = command;
  for (size_t i = 0; i < *length; ++i) assembly_[frame::kDataOffset + i] = data[i];
  *length = EncodePayload(assembly_.data(), *length + frame::kDataOffset);
  *frame = output_.data();
  return true;
}

size_t FrameCodec::Encode(int channel, const uint8_t** input, size_t* length) {
  if (!ChannelOk(channel) || *length < frame::kMinPayload || *length > frame::kMaxPayload) return 0;
  size_t n = EncodePayload(*input, *length);
  *input = output_.data();
  *length = n;
  return n;
}

inline uint16_t FrameCodec::Step(Receiver* r, uint8_t c) {
  switch (r->state) {
    case kHunting:
      if (c == kFlag) {
        r->flag_seen = true;
        r->state = kAfterFlag;
      }
      return kNothing;
    case kAfterFlag:
      if (c == kFlag) return kNothing;
      r->flag_seen = false;
      r->fcs = frame::kFcsInit;
      r->count = 0;
      if (c == kEscape) {
        r->state = kAfterEscape;
        return kNothing;
      }
      r->state = kInFrame;
      break;
    case kInFrame:
      if (c == kFlag) {
        // Complete: the closing flag may also open the next frame.
        r->state = kAfterFlag;
        r->flag_seen = true;
        if (r->count < frame::kCheckBytes) return kDiscarded;
        r->check = static_cast<uint16_t>(r->delay & 0xFFFF);
        return (r->fcs ^ frame::kFcsFinalXor) == r->check ? kPayload : kDiscarded;
      }
      if (c == kEscape) {
        r->state = kAfterEscape;
        return kNothing;
      }
      break;
    case kAfterEscape:
      r->state = kInFrame;
      c ^= kEscapeBit;
      break;
  }
  // A data byte: shift it into the delay line. From the third byte on, the
  // oldest of the three is a payload byte; the two check bytes thus never
  // reach the check sequence or the receive area.
  ++r->count;
  r->delay = (r->delay << 8 | c) & 0xFFFFFF;
  if (r->count < 3) return kNothing;
  if (r->count > frame::kMaxPayload + frame::kCheckBytes) {
    r->state = kHunting;  // more than 1024 payload bytes
    return kDiscarded;
  }
  uint8_t oldest = static_cast<uint8_t>(r->delay >> 16);
  r->fcs = FcsStep(r->fcs, oldest);
  rx_area_[r->count - 3] = oldest;
  return kNothing;
}

uint16_t FrameCodec::Decode(int channel, uint8_t c, const uint8_t** payload, size_t* length) {
  *length = 0;
  if (!ChannelOk(channel)) return kNothing;
  uint16_t result = Step(&rx_, c);
  if (result == kPayload) {
    *payload = rx_area_.data();
    *length = rx_.count - frame::kCheckBytes;
  }
  return result;
}

void FrameCodec::Feed(int channel, const uint8_t* bytes, size_t size, FrameReporter* reporter) {
  if (!ChannelOk(channel)) return;
  // The registers stay in a local copy while the bytes run through; they are
  // written back before each report, so the codec's state is whole whenever
  // the reporter runs.
  Receiver r = rx_;
  for (size_t i = 0; i < size; ++i) {
    uint16_t result = Step(&r, bytes[i]);
    if (result == kNothing) continue;
    rx_ = r;
    if (result == kPayload) {
      reporter->OnPayload(rx_area_.data(), r.count - frame::kCheckBytes);
    } else {
      reporter->OnDiscarded();
    }
  }
  rx_ = r;
}

}  // namespace nb
