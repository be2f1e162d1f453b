// The CAPI application object: binds the CAPI library, registers one
// application, runs a receive thread that hands every incoming message to the
// message handler, and sends messages, waiting for the answer the receive
// thread reports where asked to.
//
// Threads: Open, Close, ForceClose, WaitForCapi and the destructor belong to
// the thread that owns the link. Send may also be called from the receive
// thread (inside a handler) with a time-out of 0. Handlers run on the receive
// thread, one at a time; they must not block for long and must not close the
// application.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "nbcapi/capi/capi_library.h"
#include "nbcapi/capi/capi_message.h"
#include "nbcapi/platform/event.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

namespace capi_internal {
struct ReceiveContext;
}

class CCapiApplication {
 public:
  enum State : int {
    kUnbound = 0,
    kBound = 1,
    kRegistered = 2,
    kReceiving = 3,    // receive thread running
    kListening = 4,    // used by the manufacturer channel
    kChannelOpen = 5,  // used by the manufacturer channel
  };

  // How long Close waits for the receive thread before it leaves it behind.
  static constexpr int64_t kCloseWaitMs = 2000;
  // The receive thread's pause (or wait in the library) when nothing came.
  static constexpr int64_t kIdlePauseMs = 10;
  // "Ready" from the library followed by an empty queue this many times in a
  // row: the connection behind the library is gone.
  static constexpr int kLostAfterEmptyReadies = 5;
  static constexpr int64_t kWaitForCapiMs = 25000;
  static constexpr int64_t kWaitForCapiPauseMs = 100;
  // Exit code of a receive thread that ended because CAPI went away.
  static constexpr unsigned kExitCapiGone = 0x1109;

  // Makes the answer event and lock; binds nothing.
  CCapiApplication();
  // Force-closes the application.
  virtual ~CCapiApplication();
  CCapiApplication(const CCapiApplication&) = delete;
  CCapiApplication& operator=(const CCapiApplication&) = delete;

  // Loads the configured library and binds the nine entry points: true and
  // state 1 only if all were found. False at once when no CAPI is configured.
  bool Bind();
  // Lets go of the library (unloaded once no receive thread is left inside
  // it) and forgets the entry points; state 0.
  bool Unbind();
  // CAPI is installed and reports at least one controller.
  bool CapiReady();

  // Bind, check, register, verify the manufacturer, start the receive thread.
  // True in state 3; false leaves state 0. Throws CCapiException(1) when the
  // receive thread's abort signal cannot be made. A call into the library
  // that does not return within CapiLibrary::kCallLimitMs is given up: Open
  // fails, and from then on this application counts CAPI as hung (Open and
  // WaitForCapi fail at once).
  bool Open();
  // Steps down from state 3 (stop the receive thread, release, unbind). False
  // at once in state 0 or above 3, or when a step fails (state stays there).
  bool Close();
  // As Close, also from states 4 and 5; true in state 0.
  bool ForceClose();

  // Encodes `message` with this application's id and puts it. -3 when there
  // is no library or the put failed (the code kept as last_capi_error());
  // with `timeout_ms` 0, 0 once put; otherwise the answer value the receive
  // thread reports within the time-out, or -1.
  int Send(CapiMessage message, int64_t timeout_ms);

  // After the device reset itself: binds the library again and again (100 ms
  // apart) until CAPI is ready (true) or 25 s passed (false). False at once
  // when no CAPI is configured or CAPI hung. Requires state 0.
  bool WaitForCapi();

  int state() const { return state_.load(); }
  // A call into the library was given up (see Open).
  bool capi_hung() const { return capi_hung_.load(); }
  uint16_t app_id() const { return app_id_; }
  uint16_t last_capi_error() const { return last_capi_error_.load(); }
  // Exit code of the last receive thread that ended by itself (0 or 0x1109).
  unsigned receive_exit_code() const { return receive_exit_code_.load(); }

 protected:
  void set_state(int state) { state_.store(state); }

  // The manufacturer text the CAPI must report; empty in the base.
  virtual std::string ExpectedManufacturer() const;

  // Receive-thread handlers: each gets the decoded message and the two answer
  // words to fill, and returns the answer value (-1: no answer, wakes nobody).
  virtual int HandleMessage(const CapiMessage& message, uint32_t words[2]);
  virtual int ConfirmationDispatcher(const CapiMessage& message, uint32_t words[2]);
  virtual int IndicationDispatcher(const CapiMessage& message, uint32_t words[2]);
  virtual int OnAlertConf(const CapiMessage& message, uint32_t words[2]);
  virtual int OnListenConf(const CapiMessage& message, uint32_t words[2]);
  virtual int OnManufacturerConf(const CapiMessage& message, uint32_t words[2]);
  virtual int OnManufacturerInd(const CapiMessage& message, uint32_t words[2]);
  // The call and data-connection messages (CONNECT_*, DATA_B3_*, DISCONNECT_*,
  // FACILITY_*, INFO_*, RESET_B3_*, SELECT_B_PROTOCOL_CONF): this system opens
  // no connection, so they are ignored.
  virtual int OnConnectionMessage(const CapiMessage& message, uint32_t words[2]);
  // Called while the queue stays empty with a running count, as long as it
  // keeps returning true (again after every message). The base returns false.
  virtual bool IdleHook(uint32_t count);
  // Called after a receive error other than "empty" and "not installed".
  // The base pauses 10 ms.
  virtual void ErrorHook(unsigned code);

 private:
  friend struct capi_internal::ReceiveContext;
  static void ReceiveLoop(std::shared_ptr<capi_internal::ReceiveContext> context);
  // Receive thread: stores an answer and sets the answer event.
  void StoreAnswer(int value, const uint32_t words[2]) EXCLUDES(answer_mu_);
  void StoreError() EXCLUDES(answer_mu_);
  // Steps of Close/ForceClose.
  void StopReceiveThread();
  bool CloseFrom(int top);
  // A failed step of Open: notes a hung library, closes, returns false.
  bool FailOpen();
  std::shared_ptr<CapiLibrary> library() const EXCLUDES(library_mu_);

  std::atomic<int> state_{kUnbound};
  uint16_t app_id_ = 0;
  std::atomic<uint16_t> last_capi_error_{0};
  std::atomic<unsigned> receive_exit_code_{0};
  std::atomic<bool> capi_hung_{false};

  mutable Mutex library_mu_;
  std::shared_ptr<CapiLibrary> library_ GUARDED_BY(library_mu_);

  std::shared_ptr<capi_internal::ReceiveContext> receive_;
  std::thread receive_thread_;

  Event answer_event_{Event::Reset::kManual};
  Mutex answer_mu_;
  int answer_value_ GUARDED_BY(answer_mu_) = -1;
  uint32_t answer_words_[2] GUARDED_BY(answer_mu_) = {0, 0};
};

}  // namespace nb
