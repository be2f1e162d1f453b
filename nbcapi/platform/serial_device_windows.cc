#include "nbcapi/platform/serial_device.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cwchar>

#include "nbcapi/platform/poll_wait.h"
#include "nbcapi/platform/wide_text.h"

namespace nb {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
// The driver's own time-outs: an idle read returns after about 55 ms, a
// write the driver cannot finish after 5 ms a byte + 50 ms. Every wait of
// ours is bounded by the caller's deadline on top of them.
constexpr DWORD kReadIntervalMs = 5;
constexpr DWORD kPerByteMs = 5;
constexpr DWORD kConstantMs = 50;
constexpr DWORD kPipeBufferSize = 4096;

// errno for the callers, who report and classify failures by it.
void SetErrnoFrom(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
      errno = ENOENT;
      break;
    // A COM port that another handle holds refuses with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_PIPE_BUSY:
      errno = EBUSY;
      break;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
      errno = EINVAL;
      break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      errno = EPIPE;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_TOO_MANY_OPEN_FILES:
      errno = EMFILE;
      break;
    case ERROR_SEM_TIMEOUT:
      errno = ETIMEDOUT;
      break;
    default:
      errno = EIO;
      break;
  }
}

// Failures after which the line is gone until it is opened again: the
// device was removed or its driver gave up on it (also an I/O aborted by
// somebody other than us), or the other end of the pipe was closed.
bool IsLoss(DWORD code) {
  switch (code) {
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BROKEN_PIPE:
    case ERROR_HANDLE_EOF:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_NO_DATA:
      return true;
    default:
      return false;
  }
}

// The driver's own time-out ended the operation.
bool DriverTimedOut(DWORD code) { return code == ERROR_TIMEOUT || code == ERROR_SEM_TIMEOUT; }

SerialIo Failure(DWORD code) {
  SetErrnoFrom(code);
  return IsLoss(code) ? SerialIo::kLost : SerialIo::kError;
}

void CloseKeepingErrno(HANDLE h) {
  int saved = errno;
  CloseHandle(h);
  errno = saved;
}

// An event for one overlapped operation, closed with it.
class IoEvent {
 public:
  IoEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { ov_.hEvent = event_; }
  ~IoEvent() {
    if (event_ != nullptr) CloseHandle(event_);
  }
  IoEvent(const IoEvent&) = delete;
  IoEvent& operator=(const IoEvent&) = delete;

  bool Valid() const { return event_ != nullptr; }
  OVERLAPPED* ov() {
    ov_.Internal = 0;
    ov_.InternalHigh = 0;
    ov_.Offset = 0;
    ov_.OffsetHigh = 0;
    ResetEvent(event_);
    return &ov_;
  }
  HANDLE event() const { return event_; }

 private:
  HANDLE event_;
  OVERLAPPED ov_{};
};

enum class Step { kMoved, kStopped, kTimedOut, kFailed };

// One overlapped read or write of at most `size` bytes on `h`, ended early by
// `stop` (when given) or the deadline, which cancel it. *moved is what it
// transferred, also when stopped or timed out (a cancelled operation may
// have moved some bytes already); *code the system's error of kFailed. The
// driver's own time-out is a kMoved that may have moved nothing (Wine
// reports it as a failure, Windows as a short transfer).
Step Transfer(HANDLE h, bool write, uint8_t* buf, DWORD size, HANDLE stop,
              const Deadline& deadline, IoEvent* io, DWORD* moved, DWORD* code) {
  *moved = 0;
  *code = 0;
  OVERLAPPED* ov = io->ov();
  BOOL done = write ? WriteFile(h, buf, size, nullptr, ov) : ReadFile(h, buf, size, nullptr, ov);
  int waited = 0;
  if (!done) {
    DWORD e = GetLastError();
    if (e != ERROR_IO_PENDING) {
      if (!DriverTimedOut(e)) {
        *code = e;
        return Step::kFailed;
      }
      GetOverlappedResult(h, ov, moved, FALSE);
      return Step::kMoved;
    }
    HANDLE waits[2] = {ov->hEvent, stop};
    waited = WaitForAnyUntil(waits, stop != nullptr ? 2 : 1, deadline);
    if (waited == -2) *code = GetLastError();
    // The operation must end before its buffer and event go away.
    if (waited != 0) CancelIoEx(h, ov);
  }
  BOOL ok = GetOverlappedResult(h, ov, moved, TRUE);
  DWORD e = ok ? 0 : GetLastError();
  if (waited == 1) return Step::kStopped;
  if (waited == -1) return Step::kTimedOut;
  if (waited == -2) return Step::kFailed;
  if (!ok && !DriverTimedOut(e)) {
    // Aborted by nobody of ours: the device went away under the transfer.
    *code = e;
    return Step::kFailed;
  }
  return Step::kMoved;
}

DWORD ChunkOf(size_t left) { return static_cast<DWORD>(left > 0xFFFF ? 0xFFFF : left); }

bool ApplyLineSettings(DCB* dcb, const SerialLineSettings& s, SerialOpenResult* result) {
  dcb->BaudRate = s.baud;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fTXContinueOnXoff = FALSE;
  if (s.flow_control < 0 || s.flow_control > 2) {
    *result = kSerialBadFlowMode;
    errno = EINVAL;
    return false;
  }
  // 0 none, 1 XON/XOFF in both directions, 2 RTS/CTS.
  const bool xon_xoff = s.flow_control == 1;
  const bool rts_cts = s.flow_control == 2;
  dcb->fOutxCtsFlow = rts_cts;
  dcb->fRtsControl = rts_cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
  dcb->fOutX = xon_xoff;
  dcb->fInX = xon_xoff;
  if (xon_xoff) {
    dcb->XonChar = kXon;
    dcb->XoffChar = kXoff;
  }
  dcb->XonLim = xon_xoff ? 8 : 0;
  dcb->XoffLim = xon_xoff ? 14 : 0;
  return true;
}

// Opens and configures the line; null on failure.
HANDLE OpenLine(const std::string& path, const SerialLineSettings& settings,
                SerialOpenResult* result) {
  *result = kSerialCannotOpen;
  // Share mode 0: not shared; a second opener is refused.
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrnoFrom(GetLastError());
    return nullptr;
  }
  // A COM port is a character device. Wine hands out a handle of no type
  // for a port whose device does not exist: that port is missing.
  if (GetFileType(h) != FILE_TYPE_CHAR) {
    CloseHandle(h);
    errno = ENOENT;
    return nullptr;
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = kReadIntervalMs;
  timeouts.ReadTotalTimeoutMultiplier = kPerByteMs;
  timeouts.ReadTotalTimeoutConstant = kConstantMs;
  timeouts.WriteTotalTimeoutMultiplier = kPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kConstantMs;
  if (!SetCommTimeouts(h, &timeouts)) {
    SetErrnoFrom(GetLastError());
    *result = kSerialNoTimeouts;
    CloseKeepingErrno(h);
    return nullptr;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    SetErrnoFrom(GetLastError());
    *result = kSerialNoConfig;
    CloseKeepingErrno(h);
    return nullptr;
  }
  if (!ApplyLineSettings(&dcb, settings, result)) {
    CloseKeepingErrno(h);
    return nullptr;
  }
  if (!SetCommState(h, &dcb)) {
    SetErrnoFrom(GetLastError());
    *result = kSerialConfigRefused;
    CloseKeepingErrno(h);
    return nullptr;
  }
  EscapeCommFunction(h, SETDTR);
  // Bytes that waited in the driver before we came belong to nobody.
  PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT);
  *result = kSerialOpened;
  errno = 0;
  return h;
}

std::atomic<unsigned> g_pipe_counter{0};

}  // namespace

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path,
                                                 const SerialLineSettings& settings,
                                                 SerialOpenResult* result) {
  HANDLE h = OpenLine(path, settings, result);
  if (h == nullptr) return nullptr;
  std::unique_ptr<SerialDevice> dev(new SerialDevice());
  dev->path_ = path;
  dev->settings_ = settings;
  MutexLock lock(&dev->mu_);
  dev->line_ = h;
  return dev;
}

// Anonymous pipes (CreatePipe) have no overlapped I/O, so a reader in
// ReadFile could not be woken by the stop signal, nor a full pipe be left at
// a deadline. The same pipe under a name nobody else knows, with one
// instance and local clients only, is opened overlapped at both ends.
std::unique_ptr<SerialDevice> SerialDevice::OpenPipe() {
  std::wstring name = L"\\\\.\\pipe\\nbcapi-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(g_pipe_counter.fetch_add(1)) + L"-" +
                      std::to_wstring(GetTickCount64());
  HANDLE read_end = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBufferSize, kPipeBufferSize, 0, nullptr);
  if (read_end == INVALID_HANDLE_VALUE) {
    SetErrnoFrom(GetLastError());
    return nullptr;
  }
  HANDLE write_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
  if (write_end == INVALID_HANDLE_VALUE) {
    SetErrnoFrom(GetLastError());
    CloseKeepingErrno(read_end);
    return nullptr;
  }
  std::unique_ptr<SerialDevice> dev(new SerialDevice());
  dev->is_pipe_ = true;
  {
    MutexLock lock(&dev->mu_);
    dev->line_ = read_end;
  }
  MutexLock lock(&dev->feed_mu_);
  dev->feed_ = write_end;
  return dev;
}

bool SerialDevice::Exists(const std::string& path) {
  if (path.empty()) return false;
  std::wstring wide = Widen(path);
  // A device of the \\.\ namespace (COM1) is a DOS device name, no file.
  if (wide.compare(0, 4, L"\\\\.\\") == 0) {
    wchar_t target[512];
    return QueryDosDeviceW(wide.c_str() + 4, target, 512) != 0;
  }
  return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows grants devices to users, not to groups a user could join.
std::string SerialDevice::AccessGroup(const std::string&) { return std::string(); }

SerialDevice::~SerialDevice() {
  CloseFeed();
  MutexLock lock(&mu_);
  if (line_ != nullptr) CloseHandle(line_);
  line_ = nullptr;
}

SerialIo SerialDevice::Read(uint8_t* buf, size_t capacity, size_t* got, const StopSignal& stop,
                            const Deadline& deadline) {
  *got = 0;
  HANDLE h = ReaderLine();
  if (h == nullptr) {
    errno = EIO;
    return SerialIo::kLost;
  }
  IoEvent io;
  if (!io.Valid()) {
    SetErrnoFrom(GetLastError());
    return SerialIo::kError;
  }
  while (true) {
    if (stop.IsSet()) return SerialIo::kStopped;
    DWORD n = 0;
    DWORD code = 0;
    Step step = Transfer(h, false, buf, ChunkOf(capacity), stop.handle(), deadline, &io, &n, &code);
    if (step == Step::kStopped) return SerialIo::kStopped;
    if (n > 0) {
      *got = n;
      return SerialIo::kOk;
    }
    if (step == Step::kFailed) return Failure(code);
    // The driver's read time-out passed with nothing: read again, unless the
    // caller's deadline has passed too.
    if (step == Step::kTimedOut || deadline.Expired()) return SerialIo::kTimedOut;
  }
}

SerialIo SerialDevice::Write(const uint8_t* data, size_t length, size_t* written,
                             const StopSignal& stop, const Deadline& deadline) {
  *written = 0;
  if (is_pipe_) {
    errno = EBADF;
    return SerialIo::kError;
  }
  MutexLock lock(&mu_);
  if (line_ == nullptr) {
    errno = EIO;
    return SerialIo::kLost;
  }
  IoEvent io;
  if (!io.Valid()) {
    SetErrnoFrom(GetLastError());
    return SerialIo::kError;
  }
  while (*written < length) {
    if (stop.IsSet()) return SerialIo::kStopped;
    DWORD n = 0;
    DWORD code = 0;
    Step step = Transfer(line_, true, const_cast<uint8_t*>(data + *written),
                         ChunkOf(length - *written), stop.handle(), deadline, &io, &n, &code);
    *written += n;
    if (step == Step::kStopped) return SerialIo::kStopped;
    if (step == Step::kFailed) return Failure(code);
    // Short of the whole: the driver's write time-out passed while the line
    // was held (an XOFF from the other side). Go on until the deadline.
    if (*written < length && (step == Step::kTimedOut || deadline.Expired())) {
      errno = ETIMEDOUT;
      return SerialIo::kTimedOut;
    }
  }
  return SerialIo::kOk;
}

SerialOpenResult SerialDevice::Reopen() {
  if (is_pipe_) {
    errno = EPIPE;
    return kSerialCannotOpen;
  }
  // The dead handle goes first: the port is not shared, so it would refuse
  // the new open. The writer stays out until the new one is in place.
  MutexLock lock(&mu_);
  if (line_ != nullptr) CloseHandle(line_);
  SerialOpenResult result;
  line_ = OpenLine(path_, settings_, &result);
  return result;
}

bool SerialDevice::Feed(const uint8_t* data, size_t length, const Deadline& deadline) {
  MutexLock lock(&feed_mu_);
  if (feed_ == nullptr) {
    errno = EPIPE;
    return false;
  }
  IoEvent io;
  if (!io.Valid()) {
    SetErrnoFrom(GetLastError());
    return false;
  }
  size_t done = 0;
  while (done < length) {
    DWORD n = 0;
    DWORD code = 0;
    Step step = Transfer(feed_, true, const_cast<uint8_t*>(data + done), ChunkOf(length - done),
                         nullptr, deadline, &io, &n, &code);
    done += n;
    if (step == Step::kFailed) {
      SetErrnoFrom(code);
      return false;
    }
    if (done < length && (step == Step::kTimedOut || deadline.Expired())) {
      errno = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

void SerialDevice::CloseFeed() {
  MutexLock lock(&feed_mu_);
  if (feed_ != nullptr) CloseHandle(feed_);
  feed_ = nullptr;
}

}  // namespace nb
