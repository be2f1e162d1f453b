// Whole frames for the simulator and its test client, on top of the shared
// frame codec: a payload in, its frame out; bytes in, payloads out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nbcapi/device/frame_codec.h"

namespace nb::sim {

using Bytes = std::vector<uint8_t>;

// Encodes and decodes frames. Not thread-safe: one owner at a time.
class Framer {
 public:
  // The frame of a payload of 1 to 1024 bytes; empty for any other length.
  Bytes Encode(const Bytes& payload);

  enum class Result { kNothing, kPayload, kDiscarded };
  // Feeds one received byte; on kPayload `*payload` receives the payload.
  Result Feed(uint8_t byte, Bytes* payload);

 private:
  FrameCodec codec_;
};

}  // namespace nb::sim
