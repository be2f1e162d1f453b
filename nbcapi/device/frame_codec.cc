#include "nbcapi/device/frame_codec.h"

namespace nb {

using frame::kEscape;
using frame::kEscapeBit;
using frame::kFlag;
using frame::NeedsEscape;

FrameCodec::FrameCodec() {
  for (uint32_t i = 0; i < table_.size(); ++i) table_[i] = frame::FcsTableEntry(i);
  assembly_.fill(0);
  output_.fill(0);
  rx_delay_.fill(0);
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
  uint16_t fcs = frame::kFcsInit;
  *out++ = kFlag;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = payload[i];
    fcs = FcsStep(fcs, b);
    if (NeedsEscape(b)) {
      *out++ = kEscape;
      *out++ = b ^ kEscapeBit;
    } else {
      *out++ = b;
    }
  }
  fcs ^= frame::kFcsFinalXor;
  for (uint8_t b : {static_cast<uint8_t>(fcs >> 8), static_cast<uint8_t>(fcs & 0xFF)}) {
    if (NeedsEscape(b)) {
      *out++ = kEscape;
      *out++ = b ^ kEscapeBit;
    } else {
      *out++ = b;
    }
  }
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

uint16_t FrameCodec::RxData(uint8_t c) {
  ++rx_count_;
  uint8_t oldest = rx_delay_[1];
  rx_delay_[0] = oldest;
  rx_delay_[1] = rx_delay_[2];
  rx_delay_[2] = c;
  if (rx_count_ < 3) return kNothing;
  // The oldest of the three is now a payload byte; the two behind it may
  // still turn out to be the check sequence.
  if (rx_count_ > frame::kMaxPayload + frame::kCheckBytes) {
    rx_state_ = kHunting;
    return kDiscarded;
  }
  rx_fcs_ = FcsStep(rx_fcs_, oldest);
  rx_area_[rx_count_ - 3] = oldest;
  return kNothing;
}

uint16_t FrameCodec::RxComplete(const uint8_t** payload, size_t* length) {
  // The closing flag may open the next frame.
  rx_state_ = kAfterFlag;
  rx_flag_seen_ = true;
  if (rx_count_ < frame::kCheckBytes) return kDiscarded;
  rx_check_ = static_cast<uint16_t>(rx_delay_[1] << 8 | rx_delay_[2]);
  if ((rx_fcs_ ^ frame::kFcsFinalXor) != rx_check_) return kDiscarded;
  *payload = rx_area_.data();
  *length = rx_count_ - frame::kCheckBytes;
  return kPayload;
}

uint16_t FrameCodec::Decode(int channel, uint8_t c, const uint8_t** payload, size_t* length) {
  *length = 0;
  if (!ChannelOk(channel)) return kNothing;
  switch (rx_state_) {
    case kHunting:
      if (c == kFlag) {
        rx_flag_seen_ = true;
        rx_state_ = kAfterFlag;
      }
      return kNothing;
    case kAfterFlag:
      if (c == kFlag) return kNothing;
      rx_flag_seen_ = false;
      rx_fcs_ = frame::kFcsInit;
      rx_count_ = 0;
      if (c == kEscape) {
        rx_state_ = kAfterEscape;
        return kNothing;
      }
      rx_state_ = kInFrame;
      return RxData(c);
    case kInFrame:
      if (c == kFlag) return RxComplete(payload, length);
      if (c == kEscape) {
        rx_state_ = kAfterEscape;
        return kNothing;
      }
      return RxData(c);
    case kAfterEscape:
      rx_state_ = kInFrame;
      return RxData(c ^ kEscapeBit);
  }
  return kNothing;
}

void FrameCodec::Feed(int channel, const uint8_t* bytes, size_t size, FrameReporter* reporter) {
  if (!ChannelOk(channel)) return;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t* payload = nullptr;
    size_t length = 0;
    uint16_t r = Decode(channel, bytes[i], &payload, &length);
    if (r == kPayload) {
      reporter->OnPayload(payload, length);
    } else if (r == kDiscarded) {
      reporter->OnDiscarded();
    }
  }
}

}  // namespace nb
