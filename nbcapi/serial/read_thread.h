// The reader thread of a serial link: waits for bytes on the device and hands
// them on; a lost line is reopened after a pause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "nbcapi/platform/serial_device.h"
#include "nbcapi/platform/stop_signal.h"

namespace nb {

class CReadThread {
 public:
  // Pause between attempts to reopen a lost line, in scaled milliseconds.
  static constexpr int64_t kReopenPauseMs = 1000;

  // Called on the reader thread with each chunk of received bytes.
  using BytesHandler = std::function<void(const uint8_t* bytes, size_t count)>;

  CReadThread(std::shared_ptr<SerialDevice> device, BytesHandler handler);
  // Stops and joins the thread if it still runs.
  ~CReadThread();
  CReadThread(const CReadThread&) = delete;
  CReadThread& operator=(const CReadThread&) = delete;

  // Starts the thread; false if it cannot be started. Owner thread only.
  bool Start();
  // Ends the thread; returns when it has ended (at once when it never ran or
  // has already ended). Owner thread only, never from the handler.
  void Stop();

  // How many times the line was found lost, and how many reopen attempts
  // were made; for diagnostics. Any thread.
  uint64_t losses() const { return losses_.load(); }
  uint64_t reopen_attempts() const { return reopen_attempts_.load(); }

 private:
  void Run();
  // After a loss: pauses and reopens until it works; false when stopped.
  bool Reconnect();

  const std::shared_ptr<SerialDevice> device_;
  const BytesHandler handler_;
  StopSignal stop_;
  std::thread thread_;
  std::atomic<uint64_t> losses_{0};
  std::atomic<uint64_t> reopen_attempts_{0};
};

}  // namespace nb
