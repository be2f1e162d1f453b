#include "nbcapi/platform/stop_signal.h"

#include <windows.h>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/poll_wait.h"

namespace nb {

// A manual-reset event: raised until cleared, seen by every waiter.
StopSignal::StopSignal() : handle_(nullptr), set_handle_(nullptr) {
  if (TakeInjectedFailure()) return;
  handle_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

StopSignal::~StopSignal() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool StopSignal::Valid() const { return handle_ != nullptr; }

void StopSignal::Set() {
  if (handle_ != nullptr) SetEvent(handle_);
}

void StopSignal::Clear() {
  if (handle_ != nullptr) ResetEvent(handle_);
}

bool StopSignal::IsSet() const {
  return handle_ != nullptr && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

bool StopSignal::WaitMs(int64_t ms) const {
  if (handle_ == nullptr) return false;
  Deadline deadline(ms);
  return WaitForAnyUntil(&handle_, 1, deadline) == 0;
}

}  // namespace nb
