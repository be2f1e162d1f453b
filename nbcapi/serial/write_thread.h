// The writer thread of a serial link: sends queued packets one at a time, in
// order, pausing 50 ms after each so that frames stay apart on the line.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "nbcapi/platform/mutex.h"
#include "nbcapi/platform/serial_device.h"
#include "nbcapi/platform/stop_signal.h"
#include "nbcapi/serial/write_packet.h"

namespace nb {

class CWriteThread {
 public:
  // Pause after every written packet, in scaled milliseconds.
  static constexpr int64_t kPauseAfterPacketMs = 50;
  // Write time-out: per byte, plus a constant.
  static constexpr int64_t kWriteMsPerByte = 5;
  static constexpr int64_t kWriteMsConstant = 50;

  explicit CWriteThread(std::shared_ptr<SerialDevice> device);
  // Stops and joins the thread if it still runs.
  ~CWriteThread();
  CWriteThread(const CWriteThread&) = delete;
  CWriteThread& operator=(const CWriteThread&) = delete;

  // Starts the thread; false if it cannot be started. Owner thread only.
  bool Start();
  // Ends the thread: a write in progress gives up at once, packets still
  // queued are dropped without completion. Returns when the thread has ended
  // (at once when it never ran or has already ended). Owner thread only,
  // never from the writer itself.
  void Stop() EXCLUDES(mu_);

  // Appends a packet; the writer owns its copy of the reference from then on.
  // Any thread. False (packet not queued) once Stop has begun.
  bool Add(CWritePacketPtr packet) EXCLUDES(mu_);

 private:
  void Run() EXCLUDES(mu_);
  void WritePacket(CWritePacket* packet);

  const std::shared_ptr<SerialDevice> device_;
  // Wakes a write that waits for room on the line.
  StopSignal stop_signal_;
  Mutex mu_;
  std::condition_variable_any wake_;
  std::deque<CWritePacketPtr> queue_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  std::thread thread_;
};

}  // namespace nb
