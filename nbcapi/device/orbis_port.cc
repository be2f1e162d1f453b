#include "nbcapi/device/orbis_port.h"

#include <cstring>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/link_exception.h"
#include "nbcapi/common/messages.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/serial/port_exception.h"

namespace nb {
namespace {

// True on a thread that has decoded link bytes, i.e. a link's reader thread.
thread_local bool t_reader_thread = false;

constexpr int kFlowXonXoff = 1;

// With these statuses the device did answer but turned the request down. The COM search stops at
// them, and Ident shows their messages even when quiet.
bool IsDeviceRefusal(int status) { return status == 12 || status == 13 || status == 14; }

}  // namespace

// Both links get this object as their receiver, so bytes from CAPI, fed into pipe_link_ by the
// callback, reach the same DecodeByte as bytes from COM. The callback uses pipe_link_, so capi_
// must stay declared after it: members are destroyed in reverse order.
COrbisPort::COrbisPort(int model, std::unique_ptr<CapiPath> capi)
    : com_link_(model, kBaud, kFlowXonXoff, this), pipe_link_(this), capi_(std::move(capi)) {
  if (capi_) {
    capi_->SetReceiver([this](const uint8_t* bytes, size_t count) {
      pipe_link_.Feed(bytes, count);
    });
  }
}

// An exception leaving a destructor would end the program, hence the catch. Virtual calls made
// from here reach this class's own CloseLink and AfterCloseLink, not a derived port's, so a
// derived port that needs its hooks must close the link in its own destructor.
COrbisPort::~COrbisPort() {
  try {
    CloseLink();
  } catch (...) {
  }
}

// --- Choosing and closing the link ---

int COrbisPort::Open(int com_only, int capi_only) {
  BeforeOpen();
  // Each round tries CAPI again before the COM ports, so a CAPI that has become usable since the
  // last question is found.
  for (;;) {
    if (!com_only && capi_ != nullptr) {
      try {
        if (capi_->OpenApplication()) {
          int r = pipe_link_.Open();
          if (r != kPortOpened) return r;
          if (capi_->OpenChannelWithRetry()) return kOpenConnected;
        }
      } catch (const CLinkException& e) {
        // CAPI could not be set up: say why, then search the COM ports.
        e.Report();
      }
      // Reached when the application, the channel or an exception stopped the CAPI attempt at some
      // stage. What was opened is undone, so that the COM search and the next round start without
      // a half-open CAPI link.
      if (pipe_link_.IsOpen()) pipe_link_.Close();
      capi_->ForceCloseApplication();
    }
    if (capi_only) return kOpenNoDevice;
    if (OpenSerial() == kPortOpened) return kOpenConnected;
    AfterFailedSearch();
    if (!AskSearchAgain()) return kOpenDeclined;
  }
}

int COrbisPort::OpenSerial() {
  int port = com_link_.port_number();
  for (;;) {
    // A fresh copy for each round: a failed scan may change `found`, but the next one starts from
    // the original port again.
    int found = port;
    std::string text;
    if (ScanComPorts(&found, &text)) {
      com_link_.set_port_number(found);
      // ScanComPorts closes the port after identifying the device, so it has to be opened again
      // for use.
      return com_link_.Open();
    }
    if (!AskSearchAgain()) return kOpenNoDevice;
  }
}

void COrbisPort::CloseLink() {
  // CAPI is taken down from the top: the channel if open, then listening, then the application. A
  // state of 3 or less skips the first two steps. The COM link is looked at only when the CAPI
  // state is 0.
  if (capi_ != nullptr && capi_->State() != 0) {
    int state = capi_->State();
    if (state > 3) {
      if (state == CapiPath::kChannelOpen) capi_->CloseChannel();
      capi_->StopListening();
    }
    capi_->CloseApplication();
    if (pipe_link_.IsOpen()) pipe_link_.Close();
  } else if (com_link_.IsOpen()) {
    com_link_.Close();
  }
  AfterCloseLink();
}

COrbisPort::Link COrbisPort::LinkInUse() const {
  // An open CAPI channel wins over an open COM port. The choice is made afresh for each request
  // and confirmation.
  if (capi_ != nullptr && capi_->State() == CapiPath::kChannelOpen) return Link::kCapi;
  if (com_link_.IsOpen()) return Link::kCom;
  return Link::kNone;
}

bool COrbisPort::IsLinkOpen() const { return LinkInUse() != Link::kNone; }
bool COrbisPort::IsCapiLink() const { return LinkInUse() == Link::kCapi; }

// --- The COM search ---

int COrbisPort::CountComPorts() {
  com_port_count_ = ::nb::CountComPorts();
  return com_port_count_;
}

bool COrbisPort::ScanComPorts(int* port_number, std::string* ident_text) {
  // The port count is looked up once and kept while it is not 0. With a count of 0 the search
  // still tries COM1 and COM2.
  int count = com_port_count_ != 0 ? com_port_count_ : CountComPorts();
  if (count == 0) count = 2;
  int trial = *port_number;
  // The preferred port is tried first, then COM1 up to COM<count>. Starting at 5 with a count of 2
  // the order is 5, 1, 2.
  for (int i = 0;;) {
    com_link_.set_port_number(trial);
    NbLog("ScanComPorts: COM%d", trial);
    if (com_link_.Open() == kPortOpened) {
      Clock::SleepMs(500);
      // Without this, IdentArea below could return the answer of an earlier identification, and a
      // silent port would be judged by it.
      ForgetAnswer(rspIdent);
      bool identified = Ident(ident_text, true);
      com_link_.Close();
      Clock::SleepMs(100);
      std::vector<uint8_t> area = IdentArea();
      // A refusal proves that the device is on this port, so going on to other ports is pointless.
      // The scan reports failure but leaves the port's number in *port_number.
      if (!area.empty() && IsDeviceRefusal(area[0])) {
        *port_number = trial;
        return false;
      }
      if (identified) {
        *port_number = trial;
        return true;
      }
    }
    if (++i > count) return false;
    trial = i;
  }
}

bool COrbisPort::AskSearchAgain() { return ProgError(10003, kMbYesNo | kMbIconQuestion) == kIdYes; }

// --- Sending ---

int COrbisPort::SendFrame(Link link, uint8_t command, const uint8_t* data, size_t length,
                          CWritePacketPtr* packet) {
  // Requests and confirmations from the reader thread share one encoder. The lock is held until
  // the frame has been handed to the link, so that another thread cannot build a frame in between.
  MutexLock lock(&frame_mu_);
  // Goes in as the length of the data and comes back as the length of the finished frame.
  size_t size = length;
  const uint8_t* frame = nullptr;
  if (!codec_.BuildFrame(FrameCodec::kChannel, kPcAddress, command, data, &size, &frame)) {
    return kFrameTooLong;
  }
  // Over CAPI *packet stays null, which tells Attempt that there is no write to wait for.
  if (link == Link::kCapi) {
    return capi_->SendFrameBytes(frame, size) == 0 ? 0 : kCapiSendFailed;
  }
  *packet = std::make_shared<CWritePacket>(frame, size);
  return com_link_.Send(*packet) ? 0 : kLinkNotOpen;
}

int COrbisPort::Attempt(Link link, uint8_t command, const uint8_t* data, size_t length,
                        int64_t timeout_ms, bool* hard_error) {
  CSerialPort& receiving = link == Link::kCapi ? pipe_link_ : com_link_;
  // Cleared before sending: an event left from an earlier exchange would end the wait at once, and
  // clearing it after sending could lose a quick answer.
  receiving.frame_received().Clear();
  CWritePacketPtr packet;
  int rc = SendFrame(link, command, data, length, &packet);
  if (rc != 0) {
    *hard_error = true;
    return rc;
  }
  // Sending over COM only queues the packet, so the answer time must not start until it is
  // written. One not written in time is marked cancelled and counts as no answer, which lets
  // RequestRaw try again.
  if (packet != nullptr && !packet->WaitWritten(kPacketWriteWaitMs)) {
    packet->set_state(CWritePacket::kCancelled);
    return kNoAnswer;
  }
  // A time-out of 0 marks a one-way transmission: it is finished once the frame is handed over
  // and, over COM, written.
  if (timeout_ms == 0) return 0;
  // Every answer code is the command's code plus 0x40. An answer to another
  // command is a late one of an earlier request (its time-out had passed);
  // it is passed over, and the wait goes on for this command's own answer.
  const uint32_t expected = static_cast<uint8_t>(command + 0x40);
  // One deadline covers all rounds, so late answers that are passed over do not lengthen the wait.
  Deadline deadline(timeout_ms);
  for (;;) {
    if (!receiving.frame_received().Wait(deadline.RemainingMs())) return kNoAnswer;
    // Cleared before the answer is taken: one that comes after this still
    // sets the event for the next round.
    receiving.frame_received().Clear();
    int value = kNoAnswer;
    uint32_t words[2] = {0, 0};
    receiving.TakeAnswer(&value, words);
    if (words[0] != expected) {
      NbLog("Antwort 0x%02X auf einen frueheren Befehl uebergangen (erwartet 0x%02X)",
            static_cast<unsigned>(words[0]), static_cast<unsigned>(expected));
      if (deadline.Expired()) return kNoAnswer;
      continue;
    }
    // Stored only for the matching answer, so a late one does not change what last_answer_code and
    // last_answer_block report.
    last_answer_code_.store(words[0]);
    last_answer_block_.store(words[1]);
    return value;
  }
}

int COrbisPort::RequestRaw(uint8_t command, const uint8_t* data, size_t length,
                           int64_t timeout_ms) {
  // Held over all attempts, so no other request gets between a frame and its repetition. With 2000
  // ms per answer, a silent device on COM can keep other requests waiting for up to 3 * (1000 +
  // 2000) ms = 9 s.
  MutexLock lock(&request_mu_);
  Link link = LinkInUse();
  if (link == Link::kNone) return kLinkNotOpen;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool hard_error = false;
    int value = Attempt(link, command, data, length, timeout_ms, &hard_error);
    // Only silence is worth repeating. A status from the device, even an error, is its answer, and
    // a send failure is returned at once.
    if (hard_error || value != kNoAnswer) return value;
  }
  return kNoAnswer;
}

bool COrbisPort::Request(uint8_t command, const uint8_t* data, size_t length,
                         int64_t timeout_ms) {
  // Read and cleared in one step before sending, so the flag covers a single request whether that
  // succeeds, fails or throws.
  bool quiet = quiet_.exchange(false);
  int result;
  try {
    result = RequestRaw(command, data, length, timeout_ms);
  } catch (const CPortException& e) {
    if (e.code() == CPortException::kPortNotOpen) ShowPortException();
    return false;
  }
  if (result == 0) return true;
  // RequestRaw has released its lock by now, so a message box left open does not block other
  // requests.
  if (!quiet) {
    unsigned icon = 0;
    int number = MessageForResult(result, &icon);
    if (number != 0) ShowMessageSafely(number, icon);
  }
  return false;
}

int COrbisPort::Transmit(uint8_t command, const uint8_t* data, size_t length,
                         int64_t timeout_ms) {
  // Takes the same lock as RequestRaw but makes one attempt and shows nothing. Callers must be
  // ready for the exception when no link is open.
  MutexLock lock(&request_mu_);
  Link link = LinkInUse();
  if (link == Link::kNone) throw CPortException(CPortException::kPortNotOpen);
  bool hard_error = false;
  int value = Attempt(link, command, data, length, timeout_ms, &hard_error);
  // Over COM a one-way transmission has no answer to report.
  if (!hard_error && timeout_ms == 0 && link == Link::kCom) return kNoAnswer;
  return value;
}

void COrbisPort::SendConfirmation(uint8_t command, uint8_t byte) {
  // Does not take request_mu_: a waiting request holds it until this reader thread delivers the
  // answer, so taking it here would stall both. The packet is not waited for, for the same reason.
  Link link = LinkInUse();
  if (link == Link::kNone) {
    ShowPortException();
    return;
  }
  CWritePacketPtr packet;
  SendFrame(link, static_cast<uint8_t>(command + kAnswerOffset), &byte, 1, &packet);
}

int COrbisPort::MessageForResult(int result, unsigned* icon) {
  struct Row {
    int result;
    int number;
    unsigned icon;
  };
  static const Row kRows[] = {
      {-5, 10950, kMbIconExclamation}, {-4, 10950, kMbIconExclamation},
      {2, 10950, kMbIconExclamation},  {-3, 10900, kMbIconExclamation},
      {-1, 10900, kMbIconExclamation}, {4, 10900, kMbIconExclamation},
      {-2, 10901, kMbIconExclamation}, {1, 10103, kMbIconExclamation},
      {3, 10101, kMbIconStop},         {5, 10905, kMbIconStop},
      {255, 10905, kMbIconStop},       {12, 10106, kMbIconStop},
      {13, 10107, kMbIconStop},        {14, 10108, kMbIconStop},
  };
  // The first matching row wins. Status 12 gives message 10106 with the stop icon; a result
  // without a row, such as -6, gives 0, and Request then shows nothing.
  for (const Row& row : kRows) {
    if (row.result == result) {
      *icon = row.icon;
      return row.number;
    }
  }
  *icon = 0;
  return 0;
}

void COrbisPort::ShowMessageSafely(int number, unsigned flags) {
  // A message box on the reader thread would stop the decoding of bytes until the user closed it,
  // so the message is posted for another thread to show.
  if (t_reader_thread) {
    deferred_.Post(number, flags);
  } else {
    ProgError(number, flags);
  }
}

void COrbisPort::ShowPortException() { ShowMessageSafely(10903, kMbIconExclamation); }

// --- Device operations ---

bool COrbisPort::Ident(std::string* ident_text, bool quiet) {
  quiet_.store(quiet);
  int result;
  try {
    // Uses RequestRaw rather than Request, so silence and other errors stay without a message;
    // only the three refusals are shown below.
    result = RequestRaw(reqIdent, nullptr, 0, 2000);
  } catch (const CPortException& e) {
    if (e.code() == CPortException::kPortNotOpen) ShowPortException();
    return false;
  }
  if (IsDeviceRefusal(result)) {
    unsigned icon = 0;
    int number = MessageForResult(result, &icon);
    ShowMessageSafely(number, icon);
  }
  if (result != 0) return false;
  std::vector<uint8_t> area = IdentArea();
  std::string text;
  // Byte 0 is the status, so the text starts at 1 and ends at its zero or at the end of the data.
  // An empty text still counts as success but leaves *ident_text alone.
  for (size_t i = 1; i < area.size() && area[i] != 0; ++i) text.push_back(static_cast<char>(area[i]));
  if (ident_text != nullptr && !text.empty()) *ident_text = AnsiToUtf8(text);
  size_t subtype = text.find("Subtype");
  // "BT" counts only after the seven letters of "Subtype"; the same letters earlier in the text do
  // not set the flag.
  if (subtype != std::string::npos && text.find("BT", subtype + 7) != std::string::npos) {
    bt_subtype_.store(true);
  }
  return true;
}

bool COrbisPort::IdentProbe() { return Transmit(reqIdent, nullptr, 0, 2000) == 0; }

bool COrbisPort::SaveSettings(uint8_t mode) { return Request(indSettings, &mode, 1, 8000); }

int COrbisPort::ResetController(int reconnect) {
  uint8_t step = 3;
  if (!Request(indUpdateBlockInit, &step, 1, 2000)) return 0;
  // Without a CAPI link above state 3, or without `reconnect`, the result is 1 as soon as the
  // device has confirmed, before it has restarted.
  if (capi_ == nullptr || capi_->State() <= 3 || reconnect == 0) return 1;
  return ReconnectAfterReset() ? 1 : 0;
}

void COrbisPort::CapiShutDownChannel() {
  if (capi_ == nullptr) return;
  if (capi_->State() == CapiPath::kChannelOpen) capi_->CloseChannel();
  capi_->StopListening();
}

void COrbisPort::CapiRelease() {
  if (capi_ != nullptr) capi_->CloseApplication();
}

bool COrbisPort::CapiWait() { return capi_ != nullptr && capi_->WaitForCapi(); }

bool COrbisPort::CapiRegister() {
  if (capi_ == nullptr) return false;
  // An exception from CAPI becomes false here, so that ReconnectAfterReset can treat it like any
  // other failed step.
  try {
    if (!capi_->OpenApplication()) return false;
  } catch (const CLinkException&) {
    return false;
  }
  return pipe_link_.IsOpen() || pipe_link_.Open() == kPortOpened;
}

bool COrbisPort::CapiOpenChannelWithRetry() {
  return capi_ != nullptr && capi_->OpenChannelWithRetry();
}

// Called from ResetController only after capi_ was found not null. The old link is taken down
// fully first, then the device gets 7 s in all to restart before CAPI is looked for.
bool COrbisPort::ReconnectAfterReset() {
  CapiShutDownChannel();
  capi_->ForceCloseApplication();
  if (pipe_link_.IsOpen()) pipe_link_.Close();
  Clock::SleepMs(2000);
  Clock::SleepMs(5000);
  if (!CapiWait() || !CapiRegister()) return false;
  // These 30 s are shared by opening the channel and the identification after it. They are checked
  // only after a failed try, so a try under way can run past them.
  Deadline reopen(30000);
  while (!CapiOpenChannelWithRetry()) {
    if (reopen.Expired()) return false;
    Clock::SleepMs(1000);
  }
  try {
    while (Transmit(reqIdent, nullptr, 0, 2000) != 0) {
      if (reopen.Expired()) return false;
    }
  } catch (const CLinkException&) {
    return false;
  }
  return true;
}

bool COrbisPort::InitUpdate(uint8_t step) {
  // Cleared before the step is sent, so that a ready report from an earlier block cannot satisfy
  // the next WaitBlockReady.
  block_ready_.Clear();
  bool ok = false;
  // Each Request already makes three attempts, so a silent device is sent the step up to 3 * 3 = 9
  // times.
  for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
    ok = Request(indUpdateBlockInit, &step, 1, 4000);
  }
  return ok;
}

bool COrbisPort::InitUpdateQuiet(uint8_t step) {
  block_ready_.Clear();
  try {
    // Goes past Request so that no message appears, and turns an exception into false.
    return RequestRaw(indUpdateBlockInit, &step, 1, 2000) == 0;
  } catch (...) {
    return false;
  }
}

bool COrbisPort::UpdateLine(const uint8_t* data, size_t length) {
  return Request(indUpdateLine, data, length, 2000);
}

bool COrbisPort::WaitBlockReady() {
  // Not cleared before the wait: a ready report that came in after the last
  // record's confirmation is already set and counts.
  bool came = block_ready_.Wait(15000);
  // The event is manual-reset and would stay set, so it is cleared here for the next block.
  block_ready_.Clear();
  return came && block_ready_status_.load() == 0;
}

// --- Receiving (reader thread) ---

int COrbisPort::DecodeByte(uint8_t byte, uint32_t words[2]) {
  // Marks the thread for good; from its first byte on, ShowMessageSafely posts messages raised on
  // it.
  t_reader_thread = true;
  const uint8_t* payload = nullptr;
  size_t length = 0;
  uint16_t r = codec_.Decode(FrameCodec::kChannel, byte, &payload, &length);
  if (r == FrameCodec::kNothing) return -1;
  if (r == FrameCodec::kDiscarded) return kFrameDiscarded;
  // decoded_value_ hands the result from OnAnswer back to this call. RouteMessage runs OnAnswer on
  // this thread before it returns; indications, refusals and dropped messages leave -1, so the
  // link sees no answer and no request is woken.
  decoded_value_ = -1;
  RouteMessage(payload, length, this);
  if (decoded_value_ < 0) return -1;
  words[0] = decoded_words_[0];
  words[1] = decoded_words_[1];
  return decoded_value_;
}

void COrbisPort::OnAnswer(const Answer& answer) {
  // With no record byte the data kept earlier under this code stays. A caller that must tell fresh
  // data from old calls ForgetAnswer before its request.
  if (answer.block != nullptr && answer.block_size > 0) {
    // A short record is filled up with zeros; a response without any record
    // byte keeps nothing.
    std::vector<uint8_t> kept(answer.block, answer.block + answer.block_size);
    // Ten bytes of a 40-byte record are kept as 40 bytes, the last 30 of them zero.
    if (answer.record_size > kept.size()) kept.resize(answer.record_size, 0);
    MutexLock lock(&answer_mu_);
    kept_[answer.code] = std::move(kept);
  }
  // Set after the data is stored, so a requester woken by this answer finds the data already in
  // kept_.
  decoded_value_ = answer.status;
  decoded_words_[0] = answer.code;
  // The second word is the extra value when there is one, otherwise the number of bytes received,
  // without the zeros added above.
  decoded_words_[1] = answer.extra != 0 ? answer.extra : static_cast<uint32_t>(answer.block_size);
}

void COrbisPort::OnIndication(uint8_t code, const uint8_t* data, size_t size) {
  switch (code) {
    case indStatus: OnStatusInd(data, size); break;
    case indDisconnected: OnDisconnectedInd(data, size); break;
    case indWaitingCall: OnWaitingCallInd(data, size); break;
    case indNewChargeInformation: OnNewChargeInd(data, size); break;
    case indDiverting: OnDivertingInd(data, size); break;
    case indExternalDiversion: OnExternalDiversionInd(data, size); break;
    case indNextUpdBlockReady: OnNextUpdBlockReadyInd(data, size); break;
    default: SendConfirmation(code, kConfirmNotSupported); break;
  }
}

// The default handlers ignore the data and confirm with 0. A derived port that replaces one has to
// send the confirmation itself.
void COrbisPort::OnStatusInd(const uint8_t*, size_t) { SendConfirmation(indStatus, 0); }
void COrbisPort::OnDisconnectedInd(const uint8_t*, size_t) { SendConfirmation(indDisconnected, 0); }
void COrbisPort::OnWaitingCallInd(const uint8_t*, size_t) { SendConfirmation(indWaitingCall, 0); }
void COrbisPort::OnNewChargeInd(const uint8_t*, size_t) {
  SendConfirmation(indNewChargeInformation, 0);
}
void COrbisPort::OnDivertingInd(const uint8_t*, size_t) { SendConfirmation(indDiverting, 0); }
void COrbisPort::OnExternalDiversionInd(const uint8_t*, size_t) {
  SendConfirmation(indExternalDiversion, 0);
}

void COrbisPort::OnNextUpdBlockReadyInd(const uint8_t* data, size_t size) {
  // No status byte counts as "not ready".
  block_ready_status_.store(size > 0 ? data[0] : 0xFF);
  // Set after the status is stored, so the thread woken in WaitBlockReady reads this report's
  // status.
  block_ready_.Set();
}

uint8_t COrbisPort::last_answer_code() const {
  return static_cast<uint8_t>(last_answer_code_.load());
}
uint32_t COrbisPort::last_answer_block() const { return last_answer_block_.load(); }

void COrbisPort::ForgetAnswer(uint8_t response_code) {
  MutexLock lock(&answer_mu_);
  kept_.erase(response_code);
}

std::vector<uint8_t> COrbisPort::KeptAnswer(uint8_t response_code) const {
  // Returns a copy made under the lock, since the reader thread may replace the stored data at any
  // time.
  MutexLock lock(&answer_mu_);
  auto it = kept_.find(response_code);
  return it == kept_.end() ? std::vector<uint8_t>() : it->second;
}

}  // namespace nb
