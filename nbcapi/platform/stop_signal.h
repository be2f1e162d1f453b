// A flag that the platform's device waits include: Set() makes a file
// descriptor readable (Linux) or signals a manual-reset event (Windows), so
// the device waits of the serial link wake at once when their port is closed.
#pragma once

#include <cstdint>

#include "nbcapi/platform/wait_handle.h"

namespace nb {

class StopSignal {
 public:
  // Creates the pipe (or event) behind the signal; Valid() tells whether
  // that worked.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Valid() const;

  // Raises the signal; it stays raised until Clear(). Any thread.
  void Set();
  // Lowers the signal. Call only while no thread waits on it.
  void Clear();
  bool IsSet() const;

  // Waits up to `ms` scaled milliseconds (negative: without limit) for the
  // signal; true when it is raised.
  bool WaitMs(int64_t ms) const;

  // What becomes ready while the signal is raised (the read end of the pipe,
  // or the event); for the waits of the platform layer only.
  WaitHandle handle() const { return handle_; }

 private:
  // True (once per failure asked for) when this signal is to come out
  // invalid: FailNextStopSignalsForTesting.
  static bool TakeInjectedFailure();

  // Linux: the pipe's read end (-1 when invalid) and write end; Windows:
  // the event (null when invalid).
  WaitHandle handle_;
  WaitHandle set_handle_;
};

// For tests only: the next `count` signals made are invalid, as when no file
// descriptor (or handle) is left.
void FailNextStopSignalsForTesting(int count);

}  // namespace nb
