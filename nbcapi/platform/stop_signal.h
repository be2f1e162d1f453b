// A flag that a thread blocked in poll() can wait on: Set() makes a file
// descriptor readable, so the device waits of the serial link wake at once
// when their port is closed.
#pragma once

#include <cstdint>

namespace nb {

class StopSignal {
 public:
  // Creates the pipe behind the signal; Valid() tells whether that worked.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Valid() const { return read_fd_ >= 0; }

  // Raises the signal; it stays raised until Clear(). Any thread.
  void Set();
  // Lowers the signal. Call only while no thread waits on it.
  void Clear();
  bool IsSet() const;

  // Waits up to `ms` scaled milliseconds (negative: without limit) for the
  // signal; true when it is raised.
  bool WaitMs(int64_t ms) const;

  // The descriptor that becomes readable while the signal is raised; for
  // poll() in the platform layer only.
  int fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// For tests only: the next `count` signals made are invalid, as when no file
// descriptor is left.
void FailNextStopSignalsForTesting(int count);

}  // namespace nb
