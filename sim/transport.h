// The byte link between the simulated device and the PC. The protocol engine
// never sees what carries its bytes: the pseudo-terminal is one transport; a
// second one (for example a CAPI manufacturer channel carrying the same frame
// bytes) can feed the same engine through the same line loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::sim {

class Transport {
 public:
  virtual ~Transport() = default;

  // Waits up to `timeout_ms` real milliseconds (negative: no limit) for bytes
  // or for `stop_fd` to become readable. Returns the number of bytes read
  // (> 0), 0 on time-out or stop, -1 on a failure that will not go away.
  // Called from one reader thread only.
  virtual int Read(uint8_t* buffer, size_t size, int timeout_ms, int stop_fd) = 0;

  // Writes all bytes unless `stop_fd` becomes readable first. Returns false
  // when stopped or failed. Called from one writer thread only.
  virtual bool Write(const uint8_t* data, size_t size, int stop_fd) = 0;
};

}  // namespace nb::sim
