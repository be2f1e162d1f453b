#include "nbcapi/serial/read_thread.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/platform/clock.h"

namespace nb {

CReadThread::CReadThread(std::shared_ptr<SerialDevice> device, BytesHandler handler)
    : device_(std::move(device)), handler_(std::move(handler)) {}

CReadThread::~CReadThread() { Stop(); }

bool CReadThread::Start() {
  if (thread_.joinable() || !stop_.Valid()) return false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CReadThread::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

void CReadThread::Run() {
  uint8_t buf[256];
  const Deadline forever(-1);
  while (true) {
    size_t got = 0;
    // Idle: asleep in poll() on the device and the stop signal.
    SerialIo io = device_->Read(buf, sizeof buf, &got, stop_, forever);
    if (io == SerialIo::kStopped || stop_.IsSet()) return;
    switch (io) {
      case SerialIo::kOk:
        handler_(buf, got);
        break;
      case SerialIo::kLost:
        if (!Reconnect()) return;
        break;
      case SerialIo::kError:
        // Not a known loss, but retrying at once could spin: treat it as one.
        NbLog("Lesefehler auf %s: %s", device_->path().c_str(), std::strerror(errno));
        if (!Reconnect()) return;
        break;
      case SerialIo::kTimedOut:
      case SerialIo::kStopped:
        break;
    }
  }
}

bool CReadThread::Reconnect() {
  losses_.fetch_add(1);
  if (device_->IsPipe()) {
    // The pipe's write end is gone: nothing more can come; wait for the stop.
    stop_.WaitMs(-1);
    return false;
  }
  NbLog("Verbindung zu %s verloren; neuer Versuch", device_->path().c_str());
  while (true) {
    if (stop_.WaitMs(kReopenPauseMs)) return false;
    reopen_attempts_.fetch_add(1);
    if (device_->Reopen() == kSerialOpened) {
      NbLog("Verbindung zu %s wieder offen", device_->path().c_str());
      return true;
    }
  }
}

}  // namespace nb
