// COrbisPort: the library's one connection to the telephone system.
//
// It chooses the link (the CAPI manufacturer channel when the PC has a usable
// CAPI, otherwise the first COM port at which the device answers), sends
// requests and waits for their answers with time-outs and three attempts,
// routes everything the device sends (answers to the waiting request,
// indications to their handlers), and carries the device-level operations:
// identification, settings save, reset and reconnection, and the steps of an
// update.
//
// The COM link, the pipe link (the receive path of the CAPI link) and the CAPI
// path are members rather than bases; the virtual hooks and handlers below are
// the ones a derived port (COrbisPortDll) replaces.
//
// Threads. Requests (RequestRaw, Request, Transmit and what is built on them)
// come from the Java threads and from the update worker; one exchange runs at
// a time, from building its frame to taking its answer (the request lock).
// The reader thread of the active link runs DecodeByte, the routing and the
// indication handlers; it sends confirmations under the frame lock only, so it
// never waits for a request in progress. Messages are shown only after the
// locks are released, and those that arise on the reader thread are shown from
// a thread of their own. Open, CloseLink and the destructor belong to the
// owner's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/device/capi_path.h"
#include "nbcapi/device/command_set.h"
#include "nbcapi/device/deferred_messages.h"
#include "nbcapi/device/device_records.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/device/message_router.h"
#include "nbcapi/platform/event.h"
#include "nbcapi/platform/mutex.h"
#include "nbcapi/serial/serial_port.h"
#include "nbcapi/serial/serial_receiver.h"

namespace nb {

// Results of the request engine besides the device's status byte (0 to 255).
enum EngineResult : int {
  kNoAnswer = -1,        // no answer after three attempts, or not written in time
  kNoMessage = -2,       // (the engine never returns it; message 10901)
  kCapiSendFailed = -3,  // the manufacturer channel could not send
  kFrameTooLong = -4,    // the frame could not be built (payload over 1024 bytes)
  kFrameDiscarded = -5,  // (a discarded frame; never a request's result)
  kLinkNotOpen = -6,     // neither link is open
};

// Results of Open.
enum OpenResult : int {
  kOpenConnected = 0,
  kOpenNoPipe = 1,
  kOpenNoPipeThreads = 2,
  kOpenNoDevice = 48,
  kOpenDeclined = 255,
};

class COrbisPort : public CSerialReceiver, public MessageSink {
 public:
  static constexpr uint8_t kPcAddress = 0xFF;
  static constexpr uint32_t kBaud = 19200;
  static constexpr int kIdentAreaSize = 257;
  // Waits of the engine, in milliseconds.
  static constexpr int64_t kPacketWriteWaitMs = 1000;
  static constexpr int kAttempts = 3;

  // `model` is the first COM port the serial search tries. `capi` may be null
  // (no CAPI on this PC); the port owns it.
  explicit COrbisPort(int model, std::unique_ptr<CapiPath> capi = nullptr);
  ~COrbisPort() override;
  COrbisPort(const COrbisPort&) = delete;
  COrbisPort& operator=(const COrbisPort&) = delete;

  // Opens the link: CAPI first (unless `com_only`), then the COM search
  // (unless `capi_only`), asking the user before each new search. A link
  // exception while CAPI is set up is reported and counts as no CAPI. Returns
  // an OpenResult.
  int Open(int com_only, int capi_only);
  // Searches the COM ports and opens the one the device answers on: 0, 48
  // (nothing found and the user declined to search again) or the COM open's
  // error.
  int OpenSerial();
  // Closes whichever link is open.
  virtual void CloseLink();

  // The request engine. Returns the answer's status (0 success) or a negative
  // EngineResult; shows nothing.
  int RequestRaw(uint8_t command, const uint8_t* data, size_t length, int64_t timeout_ms)
      EXCLUDES(request_mu_, frame_mu_);
  // RequestRaw, then the error message of a failed result (unless the quiet
  // flag was set; it is cleared). True for status 0.
  bool Request(uint8_t command, const uint8_t* data, size_t length, int64_t timeout_ms)
      EXCLUDES(request_mu_, frame_mu_);
  // One attempt of RequestRaw; throws CPortException(1) when no link is open.
  int Transmit(uint8_t command, const uint8_t* data, size_t length, int64_t timeout_ms)
      EXCLUDES(request_mu_, frame_mu_);
  // Sends `command` + 0x40 with one data byte and returns at once. It touches
  // neither the answer event nor the answer fields, so a confirmation sent
  // while a request waits cannot take that request's answer. Any thread.
  void SendConfirmation(uint8_t command, uint8_t byte) override EXCLUDES(frame_mu_);

  // The identification request. On success stores a copy of the text in
  // *ident_text (when given and the text is not empty) and notes the "BT"
  // subtype. `quiet` becomes the quiet flag. Statuses 12, 13 and 14 show their
  // messages whatever `quiet` says.
  bool Ident(std::string* ident_text, bool quiet);
  bool IdentProbe();
  // indSettings with `mode` (1 save, 2 factory settings), 8000 ms.
  bool SaveSettings(uint8_t mode);
  // Resets the device (indUpdateBlockInit 3); over CAPI with `reconnect`,
  // waits for it to come back. 1 on success, 0 on failure.
  int ResetController(int reconnect);

  // The CAPI link taken down and built up again around the device's restart
  // (the update procedure and the reconnect after a reset). Without CAPI the
  // steps do nothing and fail.
  // Closes the channel when it is open, then stops listening.
  void CapiShutDownChannel();
  // Releases the CAPI application (its receive thread stops). The pipe link
  // stays open for the next registration's bytes.
  void CapiRelease();
  // Waits (up to 25 s) for a CAPI with a controller.
  bool CapiWait();
  // Registers the application again and opens the pipe link where it is not
  // open; false when either fails (a CAPI exception counts as failure).
  bool CapiRegister();
  // Listens again and opens the channel, with the channel's own retries.
  bool CapiOpenChannelWithRetry();

  // Update steps.
  bool InitUpdate(uint8_t step);
  bool InitUpdateQuiet(uint8_t step);
  bool UpdateLine(const uint8_t* data, size_t length);
  bool WaitBlockReady();
  bool IsBtSubtype() const { return bt_subtype_.load(); }

  // The configuration records. Each returns true when the device confirmed
  // (status 0). Reads that fail leave the caller's data as prepared before
  // sending: zeroed for the switch records with a count, the speed-dial list
  // and the internal diversions; unchanged for the others.
  using Switches = std::array<uint32_t, rec::kExtensions>;
  bool GetMSN(MsnAssignmentRecord* table);
  bool SetMSN(const MsnAssignmentRecord& table);
  bool GetPreferedDialtone(Switches* values, size_t count);
  bool SetPreferedDialtone(const Switches& values, size_t count);
  bool GetCallWaitingTone(Switches* values);
  bool SetCallWaitingTone(const Switches& values);
  bool GetRingCircuit(Switches* values, size_t count);
  bool SetRingCircuit(const Switches& values, size_t count);
  bool GetHotDialList(HotDialListRecord* list);
  bool SetHotDialList(const HotDialListRecord& list);
  bool GetDivertData(DivertDataRecord* record, size_t count);
  bool SetDivertData(const DivertDataRecord& record, size_t count);
  bool GetCLIPCLIR(ClipClirRecord* record);
  bool SetCLIPCLIR(const ClipClirRecord& record);
  // Replaces the port's misc copy with what the device sends and returns it.
  bool GetMisc(MiscRecord* record);
  // Puts the per-extension values into the port's misc copy (and the texts,
  // when given) and sends the copy; texts read from the device go back as
  // they came.
  bool SetMisc(const MiscRecord& values, const std::string* text1, const std::string* text2);
  // *out receives the status byte and the 40-byte record (41 bytes).
  bool GetRingLock(std::array<uint8_t, 41>* out);
  bool SetRingLock(const RingLockRecord& record);
  // On success *out (611 bytes) is zeroed, then receives the status byte and
  // the 226 record bytes; on failure it is unchanged.
  bool GetChargeScore(std::array<uint8_t, 611>* out);
  // Pauses 4000 ms, asks the device for its external diversions (they come
  // as separate reports), then waits until 10 s have passed since the
  // request. The request's result.
  bool GetExternalDiversion();
  // Sends the external diversion `type` (0 to 6) for the MSN served as up to
  // three records, kind 0 to 2, with the pauses in between; true when every
  // request succeeded (5 and 6 send nothing and succeed, above 6 fail).
  bool SetExtDivertData(const std::string& msn, const std::string& target, uint32_t type,
                        int64_t pause_ms);

  // Dialling for an extension: the status of cnfDial or an engine result;
  // numbers over 30 characters are refused with kFrameTooLong (nothing is
  // sent). -8 when the link raised an exception.
  int Dial(uint8_t extension, const std::string& number);
  bool HangUp(uint8_t extension);

  // The COM search.
  int CountComPorts();
  bool ScanComPorts(int* port_number, std::string* ident_text);

  bool IsLinkOpen() const;
  bool IsCapiLink() const;
  // Opens COM<n> directly, without the search (tools and tests that name
  // their port). A SerialPortResult.
  int OpenComPort(int n) {
    com_link_.set_port_number(n);
    return com_link_.Open();
  }

  // The COM port in use (or last tried).
  int com_port_number() const { return com_link_.port_number(); }
  // A COM device that refused to open for lack of permission since the COM
  // link last opened (see CSerialPort::permission_refusal).
  const CSerialPort::Refusal& com_permission_refusal() const {
    return com_link_.permission_refusal();
  }

  // What the last answer left behind (any thread).
  uint8_t last_answer_code() const;
  uint32_t last_answer_block() const;
  // The data a response kept, by its code (empty when none came yet); see
  // AnswerKeep in command_set.h.
  std::vector<uint8_t> KeptAnswer(uint8_t response_code) const EXCLUDES(answer_mu_);
  // Forgets what a response kept, so that the next read sees only fresh data.
  void ForgetAnswer(uint8_t response_code) EXCLUDES(answer_mu_);
  // The identification area: the status byte and the text of the last rspIdent.
  std::vector<uint8_t> IdentArea() const { return KeptAnswer(rspIdent); }

  // Messages shown by number for a request result (0 for none) and its icon.
  static int MessageForResult(int result, unsigned* icon);

  // The texts gathered while external diversions were written.
  const std::string& external_diversion_texts() const { return ext_div_texts_; }

 protected:
  // Hooks and handlers a derived port replaces.
  virtual bool AskSearchAgain();
  virtual int AfterFailedSearch() { return 0; }
  virtual void AfterCloseLink() {}
  virtual void BeforeOpen() {}
  // Indication handlers; run on the reader thread. The defaults confirm.
  virtual void OnStatusInd(const uint8_t* data, size_t size);
  virtual void OnDisconnectedInd(const uint8_t* data, size_t size);
  virtual void OnWaitingCallInd(const uint8_t* data, size_t size);
  virtual void OnNewChargeInd(const uint8_t* data, size_t size);
  virtual void OnDivertingInd(const uint8_t* data, size_t size);
  virtual void OnExternalDiversionInd(const uint8_t* data, size_t size);
  void OnNextUpdBlockReadyInd(const uint8_t* data, size_t size);

  // Shows a message now, or from the message thread when called on a reader
  // thread.
  void ShowMessageSafely(int number, unsigned flags);

  std::string ext_div_texts_;

 private:
  // CSerialReceiver: one received byte (either link's reader thread).
  int DecodeByte(uint8_t byte, uint32_t words[2]) override;
  // MessageSink.
  void OnAnswer(const Answer& answer) override EXCLUDES(answer_mu_);
  void OnIndication(uint8_t code, const uint8_t* data, size_t size) override;

  enum class Link { kNone, kCom, kCapi };
  Link LinkInUse() const;
  // Builds the frame under the frame lock and hands it to the link. For the
  // COM link *packet receives the queued packet. Returns 0, kFrameTooLong,
  // kCapiSendFailed or kLinkNotOpen.
  int SendFrame(Link link, uint8_t command, const uint8_t* data, size_t length,
                CWritePacketPtr* packet) EXCLUDES(frame_mu_);
  // One attempt: clear, send, wait, take. Returns the answer value, -1 for
  // none. REQUIRES the request lock.
  int Attempt(Link link, uint8_t command, const uint8_t* data, size_t length,
              int64_t timeout_ms, bool* hard_error) REQUIRES(request_mu_);
  bool OnReaderThread() const;
  bool ReconnectAfterReset();
  // Sends `request` and, on success, gives the data the response kept (which
  // may be empty when the response carried none).
  bool RequestRecord(uint8_t request, uint8_t response, std::vector<uint8_t>* kept);
  // The record bytes of a kept response (its status byte dropped where the
  // response keeps all data).
  static std::vector<uint8_t> RecordBytes(uint8_t response, const std::vector<uint8_t>& kept);
  bool SendDiversionKind(uint8_t kind, const std::string& msn, const std::string& target);
  void ShowPortException();

  CSerialPort com_link_;
  CSerialPipe pipe_link_;
  std::unique_ptr<CapiPath> capi_;

  Mutex request_mu_ ACQUIRED_BEFORE(frame_mu_);
  Mutex frame_mu_;
  FrameCodec codec_;  // encoder under frame_mu_; decoder on the reader thread

  // Set by OnAnswer during DecodeByte (reader thread only).
  int decoded_value_ = -1;
  uint32_t decoded_words_[2] = {0, 0};

  mutable Mutex answer_mu_;
  std::map<uint8_t, std::vector<uint8_t>> kept_ GUARDED_BY(answer_mu_);
  std::atomic<uint32_t> last_answer_code_{0};
  std::atomic<uint32_t> last_answer_block_{0};

  std::atomic<bool> quiet_{false};
  std::atomic<bool> bt_subtype_{false};
  std::atomic<uint8_t> block_ready_status_{0};
  Event block_ready_{Event::Reset::kManual};
  int com_port_count_ = 0;
  MiscRecord misc_;  // the port's copy; entry points only

  DeferredMessages deferred_;
};

}  // namespace nb
