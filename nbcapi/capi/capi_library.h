// The CAPI library bound at run time: its nine entry points by name (in the
// platform's form, platform/capi_calls.h), and its wait call where it has one.
//
// The library is not thread-safe: every call except the wait (MessageWait)
// and GetMessage runs under one process-wide lock. Those two belong to the
// receive thread alone and run outside the lock, so that a receive call that
// never returns cannot keep Close from releasing the application; the thread
// calls GetMessage only after the wait reported a message (where the library
// has a wait), so it does not block inside the library. A wait without a
// time-out (Windows' CAPI_WAIT_FOR_SIGNAL) runs on a helper thread of its
// own, so the receive thread still stops at once.
//
// A remote CAPI (libcapi20's network modules) waits without limit for a
// server that accepted the connection and never answers. The calls made while
// an application is opened (IsInstalled, GetProfile, Register,
// GetManufacturer, GetVersion, GetSerialNumber) therefore run on a thread of
// their own, and the caller gives up after kCallLimitMs: the call fails as if
// no CAPI were installed, and the binding counts as hung from then on (those
// calls fail at once). The thread left inside keeps the binding, so the
// library stays loaded until its call returns; it also keeps the lock, so
// every other call waits for the lock at most kCallLimitMs, and Bind refuses
// at once while such a thread is inside.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/platform/capi_calls.h"
#include "nbcapi/platform/dynamic_library.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

class CapiLibrary : public std::enable_shared_from_this<CapiLibrary> {
 public:
  // How long (scaled ms) a call of the open may take, and how long any call
  // waits for the library lock, before it is given up.
  static constexpr int64_t kCallLimitMs = 5000;
  // The result of a call that was given up or never got into the library.
  static constexpr unsigned kGivenUp = 0x1009;  // "not installed"

  // The library NBCAPI_CAPI_LIBRARY names (default "libcapi20.so.3", on
  // Windows "capi2032.dll"). False when the variable is set but empty: no
  // CAPI on this machine.
  static bool ConfiguredName(std::string* name);

  // Loads `name` and binds the nine entry points; null (and nothing kept
  // loaded) when the library is missing or lacks any of them, or while a call
  // given up is still inside a CAPI library, with the reason in *error.
  // Binding also sets SIGPIPE to ignored where it has its default.
  static std::shared_ptr<CapiLibrary> Bind(const std::string& name, std::string* error);

  // True while a call given up by its caller is still inside a CAPI library
  // of this process (any binding). Any thread.
  static bool CallLeftBehind();

  // CAPI_REGISTER(3072, 2, 7, 2048) (the message buffer size is the
  // library's own on Linux). Returns the CAPI result; *app_id on success.
  // A registration that succeeds after its caller gave up is released again.
  unsigned Register(unsigned max_logical_connections, unsigned max_b3_blocks,
                    unsigned b3_block_size, unsigned* app_id);
  // While a call given up on this binding is still inside, the release is
  // left to that call's thread (it runs when the call returns) and 0 is
  // returned.
  unsigned Release(unsigned app_id);
  unsigned PutMessage(unsigned app_id, uint8_t* message);
  // Receive thread only. *message stays valid until the next GetMessage.
  unsigned GetMessage(unsigned app_id, uint8_t** message);
  bool HasWaitForMessage() const { return calls_.HasWait(); }
  // For the receive thread: its wait for the messages of `app_id` (null
  // without a wait call). What stays inside the library after the wait is
  // destroyed keeps the library loaded.
  std::unique_ptr<CapiMessageWait> MessageWait(unsigned app_id) const;
  // Controller 0 is the CAPI itself. False when the library returns no text.
  bool GetManufacturer(unsigned controller, uint8_t buf[64]);
  bool GetVersion(unsigned controller, uint8_t buf[16]);
  bool GetSerialNumber(unsigned controller, uint8_t buf[8]);
  unsigned GetProfile(unsigned controller, uint8_t buf[64]);
  // 0 when a CAPI is installed, 0x1009 when not.
  unsigned IsInstalled();

  // A call of this binding was given up: it counts as unusable.
  bool hung() const { return hung_.load(); }
  const std::string& name() const { return library_->name(); }

  // Unloads the library (its destructors run under the library lock).
  ~CapiLibrary();
  CapiLibrary(const CapiLibrary&) = delete;
  CapiLibrary& operator=(const CapiLibrary&) = delete;

 private:
  using TextFn = bool (CapiCalls::*)(unsigned, uint8_t*) const;

  CapiLibrary() = default;

  // Runs `call` under the library lock on a thread of its own and waits up to
  // kCallLimitMs for its result; `failure` when the binding is hung or the
  // wait ran out. `late` runs on that thread, still under the lock, with the
  // result of a call whose caller had given up. The call must own everything
  // it writes: the caller may be gone when it returns.
  template <typename Result>
  Result Bounded(const char* what, Result failure, std::function<Result()> call,
                 std::function<void(Result)> late = nullptr) EXCLUDES(calls_mu_);
  // On the thread of a call its caller gave up, once the call has returned
  // (still under the library lock): `undo` (may be empty), then the releases
  // that waited for it.
  void FinishLeftBehind(const std::function<void()>& undo) EXCLUDES(calls_mu_);
  // Reads one of the text calls into a buffer the call owns.
  bool BoundedText(const char* what, TextFn fn, unsigned controller, uint8_t* buf,
                   size_t size);

  std::shared_ptr<DynamicLibrary> library_;
  CapiCalls calls_;

  std::atomic<bool> hung_{false};
  // The calls given up and still inside, and the releases left to them.
  Mutex calls_mu_;
  int left_inside_ GUARDED_BY(calls_mu_) = 0;
  std::vector<unsigned> pending_releases_ GUARDED_BY(calls_mu_);
};

}  // namespace nb
