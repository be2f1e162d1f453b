// The byte link between the simulated device and the PC. The protocol engine
// never sees what carries its bytes: the pseudo-terminal is one transport; a
// second one (for example a CAPI manufacturer channel carrying the same frame
// bytes) can feed the same engine through the same line loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "nbcapi/platform/event.h"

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

// Where the protocol engine puts its bytes (LineIo over a transport). To run
// the engine on a second transport, give it a LineIo of its own, feed that
// line's receiver into ProtocolEngine::OnBytes, and hand the engine an
// OutputLine that sends on the line the PC is using.
class OutputLine {
 public:
  virtual ~OutputLine() = default;
  // Queues bytes to go out whole, no earlier than `due_ms` (Clock::NowMs
  // time); `done`, when given, is set once they are written or dropped.
  // Any thread.
  virtual void Send(std::vector<uint8_t> bytes, int64_t due_ms, std::shared_ptr<Event> done) = 0;
  virtual uint64_t BytesWritten() const = 0;
};

}  // namespace nb::sim
