// The frame codec: turns one payload into the bytes of one frame, and a
// stream of received bytes, fed one at a time, back into payloads. The layout
// is in frame_format.h.
//
// All buffers are fixed members (no allocation per frame). The codec serves
// exactly one channel, number 0; every operation takes a channel number and
// refuses any other (and channel 0 after Release()).
//
// Threads: the encoder side (BuildFrame, Encode and the output area they
// return) and the decoder side (Decode, Feed and the receive area) share no
// fields, so one receive thread may decode while a sender encodes. Senders
// must not overlap each other: the assembly and output areas are shared by all
// of them, and a returned frame stays valid only until the next encode. The
// caller serialises them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "nbcapi/device/frame_format.h"

namespace nb {

// Receives the events of FrameCodec::Feed.
class FrameReporter {
 public:
  virtual ~FrameReporter() = default;
  // A complete frame with a right check sequence. `payload` points into the
  // codec's receive area and is valid only during the call; `size` is at most
  // 1024 (0 for a frame that held nothing but a check sequence).
  virtual void OnPayload(const uint8_t* payload, size_t size) = 0;
  // A frame was thrown away: wrong check sequence, fewer than two bytes
  // between its flags, or more than 1024 payload bytes.
  virtual void OnDiscarded() = 0;
};

class FrameCodec {
 public:
  // The one channel the codec serves.
  static constexpr int kChannel = 0;

  // Results of Decode.
  static constexpr uint16_t kNothing = 0;       // nothing complete, or byte ignored
  static constexpr uint16_t kPayload = 1;       // a frame is complete and right
  static constexpr uint16_t kDiscarded = 0xFFFF;  // a frame was thrown away

  // Builds the check-sequence table and opens channel 0 (receiver hunting).
  FrameCodec();
  FrameCodec(const FrameCodec&) = delete;
  FrameCodec& operator=(const FrameCodec&) = delete;

  // Closes channel 0: from now on every operation refuses it.
  void Release();

  // Frames the payload address, command, data[0 .. *length). On success
  // returns true and sets *frame to the encoded frame (in the output area,
  // valid until the next encode) and *length to its size. Returns false, with
  // *length and *frame unchanged, for a refused channel or a payload that is
  // not 1 to 1024 bytes long (more than 1022 data bytes). `data` may be null
  // when *length is 0.
  bool BuildFrame(int channel, uint8_t address, uint8_t command, const uint8_t* data,
                  size_t* length, const uint8_t** frame);

  // Frames the *length payload bytes at *input. On success returns the frame
  // size and replaces *input and *length by the output area and that size.
  // Returns 0, leaving both unchanged, for a refused channel or a length of 0
  // or more than 1024. The input must not lie in the output area.
  size_t Encode(int channel, const uint8_t** input, size_t* length);

  // Feeds one received byte; sets *length to 0 first, always. Returns
  // kPayload with *payload pointing at the payload in the receive area (valid
  // until the next byte is fed) and *length its size; kDiscarded when a frame
  // was thrown away (the receiver then resynchronises on the next flag);
  // kNothing otherwise, and for a refused channel. Never more than 1024 bytes.
  uint16_t Decode(int channel, uint8_t byte, const uint8_t** payload, size_t* length);

  // Feeds `size` bytes through Decode and reports every payload and every
  // discarded frame to `reporter`, in order. Nothing is reported for a refused
  // channel. The reporter must not feed this codec itself.
  void Feed(int channel, const uint8_t* bytes, size_t size, FrameReporter* reporter);

  // The check sequence of a whole payload, as sent (high byte first).
  uint16_t CheckSequence(const uint8_t* payload, size_t size) const;

 private:
  // Receiver states.
  enum RxState : uint8_t { kHunting = 0, kAfterFlag = 1, kInFrame = 2, kAfterEscape = 3 };

  // The receiver's registers; Feed works on a local copy.
  struct Receiver {
    RxState state = kHunting;
    bool flag_seen = false;
    uint16_t fcs = frame::kFcsInit;
    uint32_t count = 0;  // unescaped bytes since the opening flag
    // The last three unescaped bytes, newest in the low byte: the oldest is
    // the next payload byte, the two newer ones may be the check sequence.
    uint32_t delay = 0;
    uint16_t check = 0;  // the received check value of the last frame
  };

  bool ChannelOk(int channel) const { return channel == kChannel && in_use_; }
  uint16_t FcsStep(uint16_t fcs, uint8_t b) const {
    return static_cast<uint16_t>((fcs >> 8) ^ table_[(fcs ^ b ^ 0xFF) & 0xFF]);
  }
  size_t EncodePayload(const uint8_t* payload, size_t size);
  // One received byte through the receiver's state machine; returns kNothing,
  // kPayload (the payload is rx_area_[0 .. r->count - 2)) or kDiscarded.
  inline uint16_t Step(Receiver* r, uint8_t c);

  std::array<uint32_t, 256> table_;
  std::array<uint32_t, 256> pair_;  // derived from table_, for two bytes a step
  bool in_use_ = false;

  // Encoder side.
  std::array<uint8_t, frame::kMaxPayload> assembly_;
  std::array<uint8_t, frame::kMaxFrame> output_;

  // Decoder side.
  Receiver rx_;
  std::array<uint8_t, frame::kMaxPayload> rx_area_;
};

}  // namespace nb
