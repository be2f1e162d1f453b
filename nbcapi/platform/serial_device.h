// The serial device under the COM link, and the anonymous pipe that stands in
// for one when bytes arrive through CAPI.
//
// A device is used by two threads of its port: one reader (Read, Reopen) and
// one writer (Write); Feed may come from a third. Everything else is for the
// thread that owns the port, while neither of the other two runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/mutex.h"
#include "nbcapi/platform/stop_signal.h"
#include "nbcapi/platform/wait_handle.h"

namespace nb {

// Line settings of the COM link.
struct SerialLineSettings {
  uint32_t baud = 19200;
  // 0 none, 1 XON/XOFF (0x11/0x13 in both directions), 2 RTS/CTS.
  int flow_control = 1;
};

// Results of opening a device; the values are the COM link's open results.
enum SerialOpenResult : int {
  kSerialOpened = 0,
  kSerialCannotOpen = 1,      // no such device, no permission, or in use
  kSerialNoTimeouts = 16,     // non-blocking mode cannot be set
  kSerialNoConfig = 32,       // line settings cannot be read (not a terminal)
  kSerialConfigRefused = 33,  // line settings (or the baud rate) not taken
  kSerialBadFlowMode = 34,    // flow-control mode other than 0, 1, 2
};

enum class SerialIo {
  kOk,        // bytes moved (Read: at least one)
  kStopped,   // the stop signal was raised
  kTimedOut,  // the deadline passed first (Write: *written tells how far it got)
  kLost,      // hang-up, EIO or end of input: the line is gone until Reopen
  kError,     // any other failure (errno tells)
};

class SerialDevice {
 public:
  // Opens `path` read-write and not shared (Linux: O_NOCTTY and an exclusive
  // advisory lock; Windows: CreateFileW with share mode 0, overlapped; a
  // second opener gets kSerialCannotOpen), applies `settings` (raw 8N1, DTR
  // raised and, without RTS/CTS, RTS lowered where the device has modem
  // lines) and drops stale input. On failure returns null and stores the
  // result in *result; errno tells the cause.
  static std::unique_ptr<SerialDevice> Open(const std::string& path,
                                            const SerialLineSettings& settings,
                                            SerialOpenResult* result);

  // A pipe of this process alone (Linux: pipe2 with O_CLOEXEC; Windows: an
  // overlapped pipe under a unique name, one instance, local clients only):
  // Read takes the bytes that Feed puts in. Null when the pipe cannot be made.
  static std::unique_ptr<SerialDevice> OpenPipe();

  // True when something exists at `path` (the device of a COM number).
  static bool Exists(const std::string& path);

  // The group whose members may read and write the device at `path`
  // ("dialout" for the usual serial devices): what a user refused with
  // EACCES needs. Empty when the device's group may not read and write it,
  // is root's, or the device cannot be looked at.
  static std::string AccessGroup(const std::string& path);

  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  bool IsPipe() const { return is_pipe_; }
  const std::string& path() const { return path_; }

  // Reader: waits until input is there, `stop` is raised or `deadline`
  // expires, then takes at most `capacity` bytes. kLost repeats until a
  // successful Reopen; the caller pauses in between.
  SerialIo Read(uint8_t* buf, size_t capacity, size_t* got, const StopSignal& stop,
                const Deadline& deadline);

  // Writer: writes all `length` bytes unless `deadline` passes or `stop` is
  // raised first; while the line is held by flow control (an XOFF from the
  // other side) it waits, never past the deadline. *written counts what went
  // out. A pipe has no line to write to: kError.
  SerialIo Write(const uint8_t* data, size_t length, size_t* written, const StopSignal& stop,
                 const Deadline& deadline);

  // Reader, after kLost: opens the same path again with the same settings.
  // A pipe is never reopened (kSerialCannotOpen).
  SerialOpenResult Reopen();

  // Pipe only, any thread: puts bytes into the pipe for Read, waiting for room
  // until `deadline`. False when the pipe is closed, full past the deadline, or
  // this is no pipe.
  bool Feed(const uint8_t* data, size_t length, const Deadline& deadline);
  // Pipe only: closes the write end; Read then reports kLost once drained.
  void CloseFeed();

  // Every call that fails leaves the cause in errno (on Windows translated
  // from the system's error code).

 private:
  SerialDevice() = default;
  // The reader is the only thread that changes line_, so it may look at it
  // without the lock.
  WaitHandle ReaderLine() NO_THREAD_SAFETY_ANALYSIS { return line_; }

  std::string path_;
  SerialLineSettings settings_;
  bool is_pipe_ = false;

  // The line itself; swapped only by Reopen on the reader thread, while the
  // writer is kept out.
  Mutex mu_;
  WaitHandle line_ GUARDED_BY(mu_) = kNoWaitHandle;

  Mutex feed_mu_;
  WaitHandle feed_ GUARDED_BY(feed_mu_) = kNoWaitHandle;
};

}  // namespace nb
