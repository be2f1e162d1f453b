// One packet for the writer thread of a serial link.
//
// Shared by the sender and the writer (std::shared_ptr): the writer signals
// completion and drops its reference; a sender that waits late, or gives up,
// still holds a live packet.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "nbcapi/platform/event.h"

namespace nb {

class CWritePacket {
 public:
  // State 1: to be written. Any other state makes the writer drop the packet
  // unwritten, without signalling completion.
  static constexpr int kToWrite = 1;
  static constexpr int kCancelled = 0;

  // Copies `length` bytes of `data`; the state starts at kToWrite.
  CWritePacket(const uint8_t* data, size_t length);
  CWritePacket(const CWritePacket&) = delete;
  CWritePacket& operator=(const CWritePacket&) = delete;

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  int state() const { return state_.load(); }
  // Any thread; takes effect if the writer has not started on the packet.
  void set_state(int state) { state_.store(state); }

  // Waits up to `ms` scaled milliseconds for the writer to have written the
  // packet. True once the write was attempted (a failed or short write counts:
  // see BytesWritten).
  bool WaitWritten(int64_t ms) { return completed_.Wait(ms); }
  bool Written() const { return completed_.IsSet(); }
  // How many bytes reached the line; valid once Written().
  size_t BytesWritten() const { return bytes_written_.load(); }

  // Writer thread only.
  void Complete(size_t bytes_written);

 private:
  const std::vector<uint8_t> bytes_;
  std::atomic<int> state_{kToWrite};
  std::atomic<size_t> bytes_written_{0};
  // Manual reset: once written, a packet stays written for every waiter.
  Event completed_{Event::Reset::kManual};
};

using CWritePacketPtr = std::shared_ptr<CWritePacket>;

}  // namespace nb
