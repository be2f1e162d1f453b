/*
 * Turns payloads into frames and received bytes back into payloads, copying the codec's output
 * into vectors the caller owns; one codec object carries the decoding state from byte to byte.
 */
#include "sim/frames.h"

namespace nb::sim {

Bytes Framer::Encode(const Bytes& payload) {
  const uint8_t* input = payload.data();
  size_t length = payload.size();
  if (codec_.Encode(FrameCodec::kChannel, &input, &length) == 0) return {};
  return Bytes(input, input + length);
}

Framer::Result Framer::Feed(uint8_t byte, Bytes* payload) {
  const uint8_t* p = nullptr;
  size_t length = 0;
  uint16_t r = codec_.Decode(FrameCodec::kChannel, byte, &p, &length);
  if (r == FrameCodec::kPayload) {
    payload->assign(p, p + length);
    return Result::kPayload;
  }
  return r == FrameCodec::kDiscarded ? Result::kDiscarded : Result::kNothing;
}

}  // namespace nb::sim
