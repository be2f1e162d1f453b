// The reader and writer threads between a transport and the protocol engine.
//
// The writer sends queued byte strings in the order of their due time (ties
// in queueing order), each string whole, so nothing ever lands inside a frame.
// It obeys the PC's XOFF (a bare 0x13 from the PC; frames escape that byte)
// until XON or for at most kPcXoffLimitMs, so a PC that never sends XON cannot
// silence the device for good. With a baud rate set, both directions are
// paced to ten bit times per byte (through the clock, so NBCAPI_TIME_SCALE
// compresses them too).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "nbcapi/platform/event.h"
#include "sim/frames.h"
#include "sim/transport.h"

namespace nb::sim {

class LineIo : public OutputLine {
 public:
  static constexpr int64_t kPcXoffLimitMs = 3000;

  using Receiver = std::function<void(const uint8_t* data, size_t size)>;

  // `baud` 0: no pacing.
  LineIo(Transport* transport, int baud);
  ~LineIo() override;  // stops
  LineIo(const LineIo&) = delete;
  LineIo& operator=(const LineIo&) = delete;

  // Starts both threads; `receiver` is called on the reader thread with the
  // PC's bytes (flow-control bytes taken out).
  bool Start(Receiver receiver);
  // Stops both threads; queued bytes are dropped and their events set.
  void Stop();

  void Send(Bytes bytes, int64_t due_ms, std::shared_ptr<Event> done) override;
  uint64_t BytesWritten() const override;

 private:
  struct Item {
    Bytes bytes;
    std::shared_ptr<Event> done;
  };

  void ReaderLoop();
  void WriterLoop();
  void Paced(std::chrono::steady_clock::time_point* free_at, size_t bytes);

  Transport* const transport_;
  const int baud_;
  int stop_pipe_[2] = {-1, -1};
  Receiver receiver_;
  std::thread reader_;
  std::thread writer_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool pc_xoff_ = false;
  int64_t pc_xoff_since_ms_ = 0;
  uint64_t seq_ = 0;
  uint64_t bytes_written_ = 0;
  std::map<std::pair<int64_t, uint64_t>, Item> queue_;
};

}  // namespace nb::sim
