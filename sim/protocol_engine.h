// The simulated device's protocol engine: decodes the PC's frames, answers
// every request and set command of the command set from the device state,
// runs the update receiver, sends indications one at a time (each waits for
// the PC's confirmation, or EngineConfig::confirm_wait_ms, before the next goes out; none is
// dropped) and applies the fault modes to its answers.
//
// Answers are the responses and confirmations to the PC's requests and set
// commands; the fault modes other than xoff touch only those (garbage goes
// before every frame).
//
// Threads: OnBytes from the line's reader thread; the control operations
// from any thread; one worker thread of its own for the timed parts (end of
// a restart, confirmation waits, the end of an XOFF). All state is under mu_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/common/json.h"
#include "nbcapi/platform/event.h"
#include "nbcapi/platform/mutex.h"
#include "sim/device_state.h"
#include "sim/frames.h"
#include "sim/transport.h"
#include "sim/update_receiver.h"

namespace nb::sim {

struct EngineConfig {
  std::string ident = "$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1";
  int64_t restart_ms = 1000;
  // How long an indication waits for the PC's confirmation before the next
  // goes out. Tests that only count confirmations make it long, so that a
  // busy test machine is not taken for a PC that never answered.
  int64_t confirm_wait_ms = 2000;
  std::string state_file;  // empty: the records are not saved
};

// A local date and time as the indications carry it.
struct WireTime {
  int year2 = 0;  // two digits
  int month = 1, day = 1, hour = 0, minute = 0;
  static WireTime Now();
};

class ProtocolEngine {
 public:
  static constexpr uint8_t kDeviceAddress = 0xFF;
  // Status of a set command whose data has the wrong length or value.
  static constexpr uint8_t kStatusBadData = 2;
  static constexpr size_t kReceivedKept = 32;

  ProtocolEngine(OutputLine* line, DeviceState state, EngineConfig config);
  ~ProtocolEngine();  // stops the worker
  ProtocolEngine(const ProtocolEngine&) = delete;
  ProtocolEngine& operator=(const ProtocolEngine&) = delete;

  void Start();
  void Stop();

  // Bytes from the PC (reader thread).
  void OnBytes(const uint8_t* data, size_t size);

  // Control operations. Each returns an empty text on success, or the error;
  // where given, *sent is set once the message is on the line.
  using Sent = std::shared_ptr<Event>;
  std::string Ring(int ext, const std::string& number_utf8, int form, Sent* sent);
  std::string Idle(int ext, int form, Sent* sent);
  std::string Charge(int slot, const std::string& number_utf8, int units, int seconds, int form,
                     const std::optional<WireTime>& start, Sent* sent);
  std::string ExtDiv(int kind, const std::string& msn_utf8, const std::string& target_utf8,
                     Sent* sent);
  std::string SendRaw(Bytes payload, Sent* sent);
  void SetIdent(const std::string& utf8);
  void SetMsns(const std::vector<std::string>& msns_utf8);
  void SetRestartMs(int64_t ms);
  // True while the device restarts (after a reset or an update block).
  bool IsRestarting() EXCLUDES(mu_);

  struct Faults {
    bool silent = false;
    int drop_every = 0;
    int64_t late_ms = 0;
    int status = -1;  // -1: the real status
    bool corrupt = false;
    bool truncate = false;
    bool garbage = false;
  };
  // Replaces the fault set (an XOFF in progress is not touched).
  void SetFaults(const Faults& faults);
  Faults GetFaults();
  // Every fault off; an XOFF in progress ends with XON at once.
  void ClearFaults();
  // XOFF on the line now, XON after `ms`.
  void Xoff(int64_t ms, Sent* sent);
  // Before shutting down: an XOFF in force ends with XON, waited for up to
  // `wait_ms`, so the simulator never leaves the PC stopped. True when an XON
  // went out.
  bool EndXoff(int64_t wait_ms);

  Json StateJson();

 private:
  struct Outgoing {
    Bytes payload;
    bool expect_answer = false;
    int64_t not_before_ms = 0;
    Sent sent;
  };

  void HandlePayload(const Bytes& p) REQUIRES(mu_);
  void HandleRequest(uint8_t code, const uint8_t* data, size_t n) REQUIRES(mu_);
  void HandleSet(uint8_t code, const uint8_t* data, size_t n) REQUIRES(mu_);
  void HandlePcAnswer(uint8_t code, const uint8_t* data, size_t n) REQUIRES(mu_);
  void AnswerRecord(uint8_t rsp, Record r) REQUIRES(mu_);
  void WriteRecord(uint8_t cnf, Record r, const uint8_t* data, size_t n) REQUIRES(mu_);
  // Sends an answer through the fault modes; false when it was not sent.
  bool Answer(uint8_t code, Bytes data) REQUIRES(mu_);
  void StartRestart(bool block_ready) REQUIRES(mu_);
  void Queue(Bytes payload, int64_t not_before_ms, Sent* sent) REQUIRES(mu_);
  // The frame of a device-initiated payload (garbage before it in that fault).
  Bytes Frame(const Bytes& payload) REQUIRES(mu_);
  Bytes Garbage() REQUIRES(mu_);
  Bytes StatusPayload(int form) REQUIRES(mu_);
  void Save() REQUIRES(mu_);
  bool Restarting() const REQUIRES(mu_);
  void WorkerLoop();

  OutputLine* const line_;
  Mutex mu_;
  std::condition_variable_any cv_;
  std::thread worker_;
  bool stopping_ GUARDED_BY(mu_) = false;

  DeviceState state_ GUARDED_BY(mu_);
  EngineConfig config_ GUARDED_BY(mu_);
  UpdateReceiver updates_ GUARDED_BY(mu_);
  Framer framer_in_ GUARDED_BY(mu_);
  Framer framer_out_ GUARDED_BY(mu_);
  Faults faults_ GUARDED_BY(mu_);
  std::mt19937 random_ GUARDED_BY(mu_);

  // Extensions as the last indStatus reported them.
  uint8_t ext_state_[4] GUARDED_BY(mu_) = {0, 0, 0, 0};
  std::string caller_[4] GUARDED_BY(mu_);

  // Indications waiting; at most one sent and not yet confirmed.
  std::deque<Outgoing> queue_ GUARDED_BY(mu_);
  bool outstanding_ GUARDED_BY(mu_) = false;
  uint8_t outstanding_code_ GUARDED_BY(mu_) = 0;
  int64_t outstanding_deadline_ GUARDED_BY(mu_) = 0;

  int64_t restart_until_ GUARDED_BY(mu_) = 0;  // 0: not restarting
  bool block_ready_pending_ GUARDED_BY(mu_) = false;
  int64_t xoff_until_ GUARDED_BY(mu_) = 0;     // 0: no XOFF in force
  int64_t last_answer_due_ GUARDED_BY(mu_) = 0;
  uint64_t answer_count_ GUARDED_BY(mu_) = 0;

  struct Counters {
    uint64_t frames_in = 0, frames_out = 0, bad_frames = 0, frames_ignored = 0;
    uint64_t answers_sent = 0, answers_suppressed = 0, unknown_commands = 0, bad_data = 0;
    uint64_t indications_sent = 0, confirmations_received = 0, confirmations_refused = 0;
    uint64_t confirmations_missing = 0, unexpected_answers = 0;
    uint64_t saves = 0, factory_resets = 0, resets = 0, restarts = 0;
  } counters_ GUARDED_BY(mu_);
  std::deque<std::string> received_ GUARDED_BY(mu_);
  Json dials_ GUARDED_BY(mu_) = Json::Array();
  bool save_failed_ GUARDED_BY(mu_) = false;
};

}  // namespace nb::sim
