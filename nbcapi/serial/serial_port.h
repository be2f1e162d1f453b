// CSerialPort: the byte link under the device's port object, on a COM port
// (this class) or on an anonymous pipe (CSerialPipe). While open, a reader
// thread hands every received byte to the receiver and signals each complete
// answer, and a writer thread sends queued packets one at a time.
//
// Threads: Open, Close and the destructor belong to the thread that owns the
// port (never the reader, i.e. never from inside DecodeByte). Send, IsOpen,
// the frame-received event and TakeAnswer may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "nbcapi/platform/event.h"
#include "nbcapi/platform/mutex.h"
#include "nbcapi/platform/serial_device.h"
#include "nbcapi/serial/read_thread.h"
#include "nbcapi/serial/serial_receiver.h"
#include "nbcapi/serial/write_packet.h"
#include "nbcapi/serial/write_thread.h"

namespace nb {

// Results of Open (and of CSerialPipe::Open).
enum SerialPortResult : int {
  kPortOpened = 0,
  kPortCannotOpen = 1,      // COM: the device cannot be opened; pipe: no pipe
  kPortNoThreads = 2,       // the reader or writer thread cannot be started
  kPortNoTimeouts = 16,
  kPortNoConfig = 32,
  kPortConfigRefused = 33,
  kPortBadFlowMode = 34,
};

class CSerialPort {
 public:
  // Highest COM number a port may have.
  static constexpr int kMaxPortNumber = 9;

  // `receiver` gets every received byte and must outlive the port. The
  // frame-received event is made here, clear.
  CSerialPort(int port_number, uint32_t baud, int flow_control, CSerialReceiver* receiver);
  // Closes the port if it is open.
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens COM<port number> (the device its mapping names) with the line
  // settings and starts both threads. Returns a SerialPortResult; the port
  // stays closed on failure. An open port is not opened twice (1).
  virtual int Open();
  // Stops both threads (dropping packets still queued) and closes the
  // device. Throws CPortException(1) when the port is not open.
  virtual void Close();

  // Opens `path` instead of the device the COM number maps to (a device
  // named on the command line). Empty: back to the mapping. Owner thread.
  void set_device_path(const std::string& path) { device_path_ = path; }

  bool IsOpen() const { return open_.load(); }
  int port_number() const { return port_number_; }
  // Owner thread, while closed.
  void set_port_number(int n) { port_number_ = n; }
  uint32_t baud() const { return baud_; }

  // Hands a packet (state 1) to the writer. False, packet not queued, when
  // the port is not open.
  bool Send(CWritePacketPtr packet);

  // Manual reset: set by the reader after it stored an answer; the requester
  // clears it before it sends and after it took the answer.
  Event& frame_received() { return frame_received_; }
  // The last answer the reader stored: value and the two words.
  void TakeAnswer(int* value, uint32_t words[2]) const EXCLUDES(answer_mu_);

  // The device that refused the last Open for lack of permission, and the
  // group whose members may open it (empty when none is known): what a user
  // must be told. Both empty when no Open was refused so since the last one
  // that succeeded. Owner thread.
  struct Refusal {
    std::string device;
    std::string group;
  };
  const Refusal& permission_refusal() const { return refusal_; }

  // How often the line was lost and reopening was tried since Open.
  uint64_t line_losses() const;
  uint64_t reopen_attempts() const;

 protected:
  // Starts the threads over `device` and marks the port open; 0 or 2.
  int StartLink(std::shared_ptr<SerialDevice> device) EXCLUDES(link_mu_);
  // The device while open (null otherwise); any thread.
  std::shared_ptr<SerialDevice> device() const EXCLUDES(link_mu_);

 private:
  void OnBytes(const uint8_t* bytes, size_t count) EXCLUDES(answer_mu_);
  // Logs why an existing device did not open (errno tells), and keeps a
  // refusal for lack of permission.
  void NoteOpenFailure(const std::string& path, int result);

  int port_number_;
  std::string device_path_;
  Refusal refusal_;
  const uint32_t baud_;
  const int flow_control_;
  CSerialReceiver* const receiver_;
  std::atomic<bool> open_{false};

  mutable Mutex link_mu_;
  std::shared_ptr<SerialDevice> device_ GUARDED_BY(link_mu_);
  std::shared_ptr<CWriteThread> writer_ GUARDED_BY(link_mu_);
  std::shared_ptr<CReadThread> reader_ GUARDED_BY(link_mu_);

  Event frame_received_{Event::Reset::kManual};
  mutable Mutex answer_mu_;
  int answer_value_ GUARDED_BY(answer_mu_) = -1;
  uint32_t answer_words_[2] GUARDED_BY(answer_mu_) = {0, 0};
};

// The same link on an anonymous pipe: Feed puts bytes in (the CAPI side), the
// reader decodes them exactly as bytes from a COM port. Nothing is written to
// a pipe link: a packet sent to it completes with no byte written.
class CSerialPipe : public CSerialPort {
 public:
  explicit CSerialPipe(CSerialReceiver* receiver);

  // Makes the pipe and starts the threads: 0, 1 (no pipe) or 2 (no threads).
  int Open() override;
  // Closes the pipe's write end first, then closes as a COM port does.
  void Close() override;

  // Puts received bytes into the pipe, waiting at most 2000 ms for room; any
  // thread. False when the link is not open or the bytes did not fit in time.
  bool Feed(const uint8_t* data, size_t length);

  static constexpr int64_t kFeedTimeoutMs = 2000;
};

}  // namespace nb
