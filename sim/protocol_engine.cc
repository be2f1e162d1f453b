/*
 * Plays the device's side of the protocol. Bytes from the PC become payloads, each is dispatched
 * by its command class, and the answer goes straight to the output line with any injected faults
 * applied. Messages the device starts itself, such as rings and charges, wait in a queue for the
 * worker thread, which keeps at most one of them awaiting the PC's answer and also ends restarts,
 * XOFF periods and answer timeouts. State, queue, faults and counters share mu_, which the
 * handlers and Queue expect their caller to hold.
 */
#include "sim/protocol_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "nbcapi/common/hex_text.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_format.h"
#include "nbcapi/platform/clock.h"
#include "sim/state_file.h"

namespace nb::sim {
namespace {

constexpr uint8_t kOk = 0;
// The identification area of the PC holds 257 bytes: status, text, zero.
constexpr size_t kMaxIdentText = 255;
constexpr uint8_t kCheckCode = 0x00;
constexpr size_t kIsdnMiscSize = 4;

bool Special(uint8_t b) {
  return b == frame::kFlag || b == frame::kEscape || b == frame::kXon || b == frame::kXoff;
}

Bytes Concat(uint8_t first, const Bytes& rest) {
  Bytes out;
  out.reserve(rest.size() + 1);
  out.push_back(first);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A text field of `size` bytes: the ANSI form, zero-padded. False when the
// text does not fit (a text that fills the field exactly has no zero).
bool PutField(const std::string& ansi, uint8_t* field, size_t size) {
  if (ansi.size() > size) return false;
  std::memset(field, 0, size);
  std::memcpy(field, ansi.data(), ansi.size());
  return true;
}

std::string NumberText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

}  // namespace

WireTime WireTime::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  WireTime w;
  w.year2 = tm.tm_year % 100;
  w.month = tm.tm_mon + 1;
  w.day = tm.tm_mday;
  w.hour = tm.tm_hour;
  w.minute = tm.tm_min;
  return w;
}

ProtocolEngine::ProtocolEngine(OutputLine* line, DeviceState state, EngineConfig config)
    : line_(line), state_(std::move(state)), config_(std::move(config)),
      random_(static_cast<uint32_t>(Clock::NowMs())) {}

ProtocolEngine::~ProtocolEngine() { Stop(); }

void ProtocolEngine::Start() { worker_ = std::thread([this] { WorkerLoop(); }); }

// The lock is released before the join, because the worker needs mu_ to see stopping_ and leave.
// Messages still queued are dropped, but their events are set to release the waiters. A second
// call finds nothing left to do.
void ProtocolEngine::Stop() {
  {
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  MutexLock lock(&mu_);
  for (auto& o : queue_) {
    if (o.sent) o.sent->Set();
  }
  queue_.clear();
}

// Zero stands for no restart, so StartRestart never stores a zero and the worker puts it back at
// the end.
bool ProtocolEngine::Restarting() const { return restart_until_ != 0; }

bool ProtocolEngine::IsRestarting() {
  MutexLock lock(&mu_);
  return Restarting();
}

// framer_in_ keeps an unfinished frame between calls, so chunks may be cut anywhere. mu_ is held
// for the whole chunk, so its frames are handled in order and the worker cannot send in between.
void ProtocolEngine::OnBytes(const uint8_t* data, size_t size) {
  MutexLock lock(&mu_);
  Bytes payload;
  for (size_t i = 0; i < size; ++i) {
    switch (framer_in_.Feed(data[i], &payload)) {
      case Framer::Result::kPayload:
        HandlePayload(payload);
        break;
      case Framer::Result::kDiscarded:
        ++counters_.bad_frames;
        break;
      case Framer::Result::kNothing:
        break;
    }
  }
}

void ProtocolEngine::HandlePayload(const Bytes& p) {
  ++counters_.frames_in;
  received_.push_back(HexBytes(p));
  if (received_.size() > kReceivedKept) received_.pop_front();
  // The clock is checked too, since the end may have passed before the worker woke to clear
  // restart_until_; a frame arriving then is handled normally.
  if (Restarting() && Clock::NowMs() < restart_until_) {
    ++counters_.frames_ignored;  // a restarting device hears nothing
    return;
  }
  if (p.size() < 2) {
    ++counters_.unknown_commands;
    return;
  }
  uint8_t code = p[frame::kCommandOffset];
  const uint8_t* data = p.data() + frame::kDataOffset;
  size_t n = p.size() - frame::kDataOffset;
  switch (ClassOf(code)) {
    case CommandClass::kRequest:
      HandleRequest(code, data, n);
      break;
    case CommandClass::kSetCommand:
      HandleSet(code, data, n);
      break;
    case CommandClass::kIndication:
      // Device indications do not come from the PC.
      ++counters_.unknown_commands;
      Answer(static_cast<uint8_t>(code + kAnswerOffset), {kConfirmNotSupported});
      break;
    default:
      HandlePcAnswer(code, data, n);
      break;
  }
}

void ProtocolEngine::HandlePcAnswer(uint8_t code, const uint8_t* data, size_t n) {
  // The code has to match the one outstanding message. An answer with another code, or one that
  // comes when nothing is outstanding, as after a timeout, lands in unexpected_answers. The notify
  // lets the worker send a message held back until now.
  if (outstanding_ && code == static_cast<uint8_t>(outstanding_code_ + kAnswerOffset)) {
    outstanding_ = false;
    ++counters_.confirmations_received;
    if (n >= 1 && data[0] == kConfirmNotSupported) ++counters_.confirmations_refused;
    cv_.notify_all();
    return;
  }
  ++counters_.unexpected_answers;
}

void ProtocolEngine::HandleRequest(uint8_t code, const uint8_t* data, size_t n) {
  uint8_t rsp = static_cast<uint8_t>(code + kAnswerOffset);
  switch (code) {
    case reqGetMSN: AnswerRecord(rsp, Record::kMsn); break;
    case reqGetPreferedDialtone: AnswerRecord(rsp, Record::kPreferedDialtone); break;
    case reqGetCallWaitingTone: AnswerRecord(rsp, Record::kCallWaitingTone); break;
    case reqGetRingCircuit: AnswerRecord(rsp, Record::kRingCircuit); break;
    case reqGetHotDialList: AnswerRecord(rsp, Record::kHotDialList); break;
    case reqGetDivertData: AnswerRecord(rsp, Record::kDivertData); break;
    case reqGetCLIPCLIR: AnswerRecord(rsp, Record::kClipClir); break;
    case reqGetChargeScore: AnswerRecord(rsp, Record::kChargeScore); break;
    case reqGetMisc: AnswerRecord(rsp, Record::kMisc); break;
    case reqGetRingLock: AnswerRecord(rsp, Record::kRingLock); break;
    case reqGetExternalDiversion: {
      // The status first, then one report per stored diversion.
      if (!Answer(rsp, {kOk})) break;
      // Reached only if the status went out. last_answer_due_ was just set by Answer: with answers
      // delayed by 500 ms, the reports wait those 500 ms as well and cannot overtake the status.
      for (Bytes& report : state_.ExternalDiversionReports()) {
        Queue(Concat(kDeviceAddress, Concat(indExternalDiversion, report)), last_answer_due_,
              nullptr);
      }
      break;
    }
    case reqIdent: {
      std::string text = FromUtf8Cut(config_.ident, CodePage::kAnsi, kMaxIdentText);
      Bytes d{kOk};
      d.insert(d.end(), text.begin(), text.end());
      d.push_back(0);
      Answer(rsp, std::move(d));
      break;
    }
    case reqGetCheckCode: Answer(rsp, {kCheckCode}); break;
    case reqGetISDNMisc: Answer(rsp, Bytes(kIsdnMiscSize + 1, 0)); break;
    default:
      ++counters_.unknown_commands;
      Answer(rsp, {kConfirmNotSupported});
      break;
  }
}

void ProtocolEngine::HandleSet(uint8_t code, const uint8_t* data, size_t n) {
  uint8_t cnf = static_cast<uint8_t>(code + kAnswerOffset);
  const CommandInfo* info = FindCommand(code);
  if (info == nullptr) {
    ++counters_.unknown_commands;
    Answer(cnf, {kConfirmNotSupported});
    return;
  }
  if (info->sender == Sender::kNobody) {
    // Known to the device, never used by this system: accepted.
    Answer(cnf, {kOk});
    return;
  }
  // The cases below read data[0] and compute n - 1 without a check of their own, so the length
  // test has to come before the switch.
  if (!AcceptsPcDataLength(code, n)) {
    ++counters_.bad_data;
    if (code == indDial) {
      // A dial confirmation carries its status in the second byte, which is also where Answer puts
      // an injected status.
      Answer(cnf, {0, kStatusBadData});
    } else {
      Answer(cnf, {kStatusBadData});
    }
    return;
  }
  switch (code) {
    case indDial: {
      Json d = Json::Object().Set("extension", static_cast<int>(data[0]));
      if (n == 1) {
        d.Set("hangup", true);
      } else {
        d.Set("number", NumberText(data + 1, n - 1));
      }
      dials_.Push(std::move(d));
      // Keeps the latest 16: after the 17th push, entries 1 to 16 are copied and the oldest is
      // left out.
      if (dials_.size() > 16) {
        Json rest = Json::Array();
        for (size_t i = 1; i < dials_.size(); ++i) rest.Push(dials_[i]);
        dials_ = std::move(rest);
      }
      Answer(cnf, {0, kOk});  // extra value, then status
      break;
    }
    case indSetMSN: WriteRecord(cnf, Record::kMsn, data, n); break;
    case indSetPreferedDialtone: WriteRecord(cnf, Record::kPreferedDialtone, data, n); break;
    case indSetCallWaitingTone: WriteRecord(cnf, Record::kCallWaitingTone, data, n); break;
    case indSetRingCircuit: WriteRecord(cnf, Record::kRingCircuit, data, n); break;
    case indSetHotDialList: WriteRecord(cnf, Record::kHotDialList, data, n); break;
    case indSetDivertData: WriteRecord(cnf, Record::kDivertData, data, n); break;
    case indSetCLIPCLIR: WriteRecord(cnf, Record::kClipClir, data, n); break;
    case indSetMisc: WriteRecord(cnf, Record::kMisc, data, n); break;
    case indSetRingLock: WriteRecord(cnf, Record::kRingLock, data, n); break;
    case indSetExternalDiversion: {
      bool ok = state_.SetExternalDiversion(data, n);
      if (!ok) ++counters_.bad_data;
      Answer(cnf, {ok ? kOk : kStatusBadData});
      if (ok) Save();
      break;
    }
    case indSettings:
      if (data[0] == 1) {
        ++counters_.saves;
        Answer(cnf, {kOk});
        Save();
      } else if (data[0] == 2) {
        ++counters_.factory_resets;
        state_.FactoryReset();
        Answer(cnf, {kOk});
        Save();
      } else {
        ++counters_.bad_data;
        Answer(cnf, {kStatusBadData});
      }
      break;
    case indUpdateBlockInit:
      // The value 3 abandons an update in progress and restarts without a block-ready report;
      // other values go to the update receiver, which gives the status. The answer comes first
      // because StartRestart measures from its due time.
      if (data[0] == 3) {
        ++counters_.resets;
        updates_.Abort();
        Answer(cnf, {kOk});
        StartRestart(false);
      } else {
        uint8_t status = updates_.BeginBlock(data[0]);
        if (status != kOk) ++counters_.bad_data;
        Answer(cnf, {status});
      }
      break;
    case indUpdateLine: {
      UpdateReceiver::LineResult r = updates_.Line(data, n);
      if (r.status != kOk) ++counters_.bad_data;
      Answer(cnf, {r.status});
      if (r.block_complete) StartRestart(true);
      break;
    }
    default:
      ++counters_.unknown_commands;
      Answer(cnf, {kConfirmNotSupported});
      break;
  }
}

void ProtocolEngine::AnswerRecord(uint8_t rsp, Record r) {
  Answer(rsp, Concat(kOk, state_.Read(r)));
}

// The answer is handed to the line before the file is written, so a failed save does not change
// what the PC is told.
void ProtocolEngine::WriteRecord(uint8_t cnf, Record r, const uint8_t* data, size_t n) {
  bool ok = state_.Write(r, data, n);
  if (!ok) ++counters_.bad_data;
  Answer(cnf, {ok ? kOk : kStatusBadData});
  if (ok) Save();
}

Bytes ProtocolEngine::Garbage() {
  // Random bytes that can neither open a frame, escape its flag nor act as
  // flow control.
  std::uniform_int_distribution<int> count(1, 8), value(0, 255);
  Bytes g;
  for (int i = count(random_); i > 0;) {
    uint8_t b = static_cast<uint8_t>(value(random_));
    if (Special(b)) continue;
    g.push_back(b);
    --i;
  }
  return g;
}

// Used for messages the device starts itself. Of the settings in faults_ only garbage applies
// here; silence, drops, delay, forced status, corruption and truncation touch answers alone.
Bytes ProtocolEngine::Frame(const Bytes& payload) {
  Bytes f = framer_out_.Encode(payload);
  if (faults_.garbage && !f.empty()) {
    Bytes g = Garbage();
    f.insert(f.begin(), g.begin(), g.end());
  }
  return f;
}

// Returns false when no answer went out. The order of the faults matters: a forced status goes in
// before encoding, so the frame itself stays valid, while corruption and truncation work on the
// encoded bytes. Garbage is put in front last, so that the positions used before refer to the
// frame alone.
bool ProtocolEngine::Answer(uint8_t code, Bytes data) {
  if (faults_.silent) {
    ++counters_.answers_suppressed;
    return false;
  }
  ++answer_count_;
  // With drop_every at 3, answers 3, 6 and 9 are dropped. Answers suppressed by the silent fault
  // return earlier and are not counted here.
  if (faults_.drop_every > 0 && answer_count_ % static_cast<uint64_t>(faults_.drop_every) == 0) {
    ++counters_.answers_suppressed;
    return false;
  }
  if (faults_.status >= 0) {
    size_t at = code == cnfDial ? 1 : 0;
    if (data.size() > at) data[at] = static_cast<uint8_t>(faults_.status);
  }
  Bytes payload{kDeviceAddress, code};
  payload.insert(payload.end(), data.begin(), data.end());
  Bytes f = framer_out_.Encode(payload);
  if (f.empty()) return false;
  if (faults_.corrupt) {
    // Change the low check byte on the wire (or the escaped byte that stands
    // for it) to a value that is still no flag, escape or flow-control byte.
    size_t k = f.size() - 2;
    // Flips one low bit; the next mask is tried only when the result would be a special byte,
    // which would change more than the check value.
    for (uint8_t mask : {0x01, 0x02, 0x04, 0x08}) {
      uint8_t b = static_cast<uint8_t>(f[k] ^ mask);
      if (!Special(b)) {
        f[k] = b;
        break;
      }
    }
  }
  if (faults_.truncate) {
    size_t keep = std::max<size_t>(2, f.size() / 2);
    if (f[keep - 1] == frame::kEscape) --keep;  // never end on a lone escape
    f.resize(keep);
  }
  if (faults_.garbage) {
    Bytes g = Garbage();
    f.insert(f.begin(), g.begin(), g.end());
  }
  int64_t due = Clock::NowMs() + faults_.late_ms;
  last_answer_due_ = due;
  line_->Send(std::move(f), due, nullptr);
  ++counters_.answers_sent;
  ++counters_.frames_out;
  return true;
}

// Measured from the last answer's due time if that lies ahead: an answer delayed by 500 ms and a
// restart_ms of 2000 end the restart 2500 ms from now. Frames are ignored from this call on,
// though. The lower bound of 1 keeps the end from being zero, which means no restart.
void ProtocolEngine::StartRestart(bool block_ready) {
  int64_t from = std::max(Clock::NowMs(), last_answer_due_);
  restart_until_ = std::max<int64_t>(from + config_.restart_ms, 1);
  block_ready_pending_ = block_ready;
  cv_.notify_all();
}

// Expects mu_ to be held. The event given back through sent travels with the message to the line,
// which sets it once it is done with the message. A null sent means that nobody waits.
void ProtocolEngine::Queue(Bytes payload, int64_t not_before_ms, Sent* sent) {
  if (stopping_) {
    // Nothing goes out any more; nobody waits for it.
    if (sent != nullptr) *sent = std::make_shared<Event>(Event::Reset::kManual, true);
    return;
  }
  Outgoing o;
  if (payload.size() >= 2) {
    uint8_t code = payload[frame::kCommandOffset];
    // The PC answers whatever it did not start, except the block-ready report.
    o.expect_answer = (code & kAnswerOffset) == 0 && code != indNextUpdBlockReady;
  }
  o.payload = std::move(payload);
  o.not_before_ms = not_before_ms;
  if (sent != nullptr) {
    *sent = std::make_shared<Event>(Event::Reset::kManual);
    o.sent = *sent;
  }
  queue_.push_back(std::move(o));
  cv_.notify_all();
}

// Each round first settles whatever has fallen due, then sends at most one queued message, and
// sleeps only when none can go. mu_ is held except inside the waits, so a round works on a
// consistent state.
void ProtocolEngine::WorkerLoop() {
  MutexLock lock(&mu_);
  while (!stopping_) {
    int64_t now = Clock::NowMs();
    if (Restarting() && now >= restart_until_) {
      restart_until_ = 0;
      ++counters_.restarts;
      // Sent directly rather than through queue_, so it goes ahead of messages that were held back
      // during the restart.
      if (block_ready_pending_) {
        block_ready_pending_ = false;
        Bytes f = Frame(Bytes{kDeviceAddress, indNextUpdBlockReady, kOk});
        line_->Send(std::move(f), now, nullptr);
        ++counters_.frames_out;
      }
    }
    if (xoff_until_ != 0 && now >= xoff_until_) {
      xoff_until_ = 0;
      line_->Send(Bytes{frame::kXon}, now, nullptr);
    }
    if (outstanding_ && now >= outstanding_deadline_) {
      outstanding_ = false;
      ++counters_.confirmations_missing;
    }
    // Only the front is looked at, so order is kept even if a later message could go now. A
    // message that expects an answer waits for the previous answer or its timeout; one that
    // expects none may go while an answer is still outstanding.
    if (!queue_.empty() && !Restarting() && now >= queue_.front().not_before_ms &&
        !(outstanding_ && queue_.front().expect_answer)) {
      Outgoing o = std::move(queue_.front());
      queue_.pop_front();
      line_->Send(Frame(o.payload), now, o.sent);
      ++counters_.frames_out;
      ++counters_.indications_sent;
      if (o.expect_answer) {
        outstanding_ = true;
        outstanding_code_ = o.payload[frame::kCommandOffset];
        outstanding_deadline_ = now + config_.confirm_wait_ms;
      }
      continue;
    }
    // Sleep until the next thing that is due, or a change.
    int64_t wake = -1;
    // Zero is skipped because it stands for an unset time, so xoff_until_ can be passed without a
    // test.
    auto consider = [&](int64_t t) {
      if (t > 0 && (wake < 0 || t < wake)) wake = t;
    };
    if (Restarting()) consider(restart_until_);
    consider(xoff_until_);
    if (outstanding_) consider(outstanding_deadline_);
    if (!queue_.empty() && !Restarting()) consider(std::max(queue_.front().not_before_ms, now));
    // With no deadline only a notify ends the sleep, so code that adds work or sets a new deadline
    // has to signal cv_.
    if (wake < 0) {
      cv_.wait(mu_);
    } else {
      cv_.wait_for(mu_, Clock::Real(std::max<int64_t>(wake - now, 1)));
    }
  }
}

// form is the length of the status data. Forms 92 and 97 hold four callers of 20 bytes, form 145
// four of 32; those 48 extra bytes move the time from offset 92 to 140. The time takes five bytes,
// giving 92 + 5 = 97 and 140 + 5 = 145, and form 92 goes without it.
Bytes ProtocolEngine::StatusPayload(int form) {
  size_t callers = form == 145 ? 32 : 20;
  Bytes d(static_cast<size_t>(form), 0);
  for (size_t i = 0; i < 4; ++i) {
    d[rec::kStatusStates + i] = ext_state_[i];
    PutField(caller_[i], &d[rec::kStatusCallers + callers * i], callers);
  }
  if (form != 92) {
    WireTime t = WireTime::Now();
    size_t at = form == 97 ? 92 : 140;
    d[at] = static_cast<uint8_t>(t.year2);
    d[at + 1] = static_cast<uint8_t>(t.month);
    d[at + 2] = static_cast<uint8_t>(t.day);
    d[at + 3] = static_cast<uint8_t>(t.hour);
    d[at + 4] = static_cast<uint8_t>(t.minute);
  }
  return Concat(kDeviceAddress, Concat(indStatus, d));
}

// A returned text is the reason for refusal and leaves state and event untouched; an empty string
// means queued. The new state stays in ext_state_ and caller_, so later reports for other
// extensions repeat it.
std::string ProtocolEngine::Ring(int ext, const std::string& number_utf8, int form, Sent* sent) {
  if (ext < 0 || ext > 3) return "extension must be 0 to 3";
  if (form != 92 && form != 97 && form != 145) return "form must be 92, 97 or 145";
  std::string ansi = Utf8ToAnsi(number_utf8);
  size_t field = form == 145 ? 32 : 20;
  if (ansi.size() > field) return "number longer than " + std::to_string(field) + " characters";
  MutexLock lock(&mu_);
  ext_state_[ext] = 1;
  caller_[ext] = ansi;
  Queue(StatusPayload(form), 0, sent);
  return "";
}

std::string ProtocolEngine::Idle(int ext, int form, Sent* sent) {
  if (ext < 0 || ext > 3) return "extension must be 0 to 3";
  if (form != 92 && form != 97 && form != 145) return "form must be 92, 97 or 145";
  MutexLock lock(&mu_);
  ext_state_[ext] = 0;
  caller_[ext].clear();
  Queue(StatusPayload(form), 0, sent);
  return "";
}

std::string ProtocolEngine::Charge(int slot, const std::string& number_utf8, int units,
                                   int seconds, int form, const std::optional<WireTime>& start,
                                   Sent* sent) {
  if (slot < 0 || slot > 255) return "slot must be 0 to 255";
  if (units < 0 || units > 0xFFFF) return "units must be 0 to 65535";
  if (seconds < 0 || seconds > 0xFFFF) return "seconds must be 0 to 65535";
  if (form != 32 && form != 44) return "form must be 32 or 44";
  std::string ansi = Utf8ToAnsi(number_utf8);
  size_t field = form == 32 ? 20 : 32;
  if (ansi.size() > field) return "number longer than " + std::to_string(field) + " characters";
  WireTime t = start ? *start : WireTime::Now();
  for (int v : {t.year2, t.month, t.day, t.hour, t.minute}) {
    if (v < 0 || v > 255) return "date and time values must be 0 to 255";
  }
  Bytes d(static_cast<size_t>(form), 0);
  d[0] = static_cast<uint8_t>(slot);
  PutField(ansi, &d[1], field);
  // Form 32 has the slot at 0, the number at 1 to 20, units at 21, seconds at 23, two bytes left
  // zero and the time at 27 to 31. In form 44 the 32-byte number moves units to 33 and the time to
  // 39 to 43.
  size_t at = 1 + field;
  rec::PutU16(&d[at], static_cast<uint16_t>(units));
  rec::PutU16(&d[at + 2], static_cast<uint16_t>(seconds));
  size_t when = at + 6;
  d[when] = static_cast<uint8_t>(t.year2);
  d[when + 1] = static_cast<uint8_t>(t.month);
  d[when + 2] = static_cast<uint8_t>(t.day);
  d[when + 3] = static_cast<uint8_t>(t.hour);
  d[when + 4] = static_cast<uint8_t>(t.minute);
  MutexLock lock(&mu_);
  state_.AddCharge(static_cast<uint8_t>(slot), static_cast<uint32_t>(units));
  Save();
  Queue(Concat(kDeviceAddress, Concat(indNewChargeInformation, d)), 0, sent);
  return "";
}

// Sends a report only; the diversions held in state_ are not changed.
std::string ProtocolEngine::ExtDiv(int kind, const std::string& msn_utf8,
                                   const std::string& target_utf8, Sent* sent) {
  if (kind < 0 || kind > 255) return "kind must be 0 to 255";
  std::string msn = Utf8ToAnsi(msn_utf8);
  std::string target = Utf8ToAnsi(target_utf8);
  if (msn.size() > rec::kExtDivMaxText || target.size() > rec::kExtDivMaxText) {
    return "MSN and target must be at most 20 characters";
  }
  Bytes report = DeviceState::ExternalDiversionReport(static_cast<uint8_t>(kind), msn, target);
  MutexLock lock(&mu_);
  Queue(Concat(kDeviceAddress, Concat(indExternalDiversion, report)), 0, sent);
  return "";
}

// The payload goes out as given, address byte included. Queue still reads its command code, so a
// raw message can hold up later ones until the PC answers or the wait ends.
std::string ProtocolEngine::SendRaw(Bytes payload, Sent* sent) {
  if (payload.empty() || payload.size() > frame::kMaxPayload) {
    return "payload must be 1 to 1024 bytes";
  }
  MutexLock lock(&mu_);
  Queue(std::move(payload), 0, sent);
  return "";
}

void ProtocolEngine::SetIdent(const std::string& utf8) {
  MutexLock lock(&mu_);
  config_.ident = utf8;
}

void ProtocolEngine::SetMsns(const std::vector<std::string>& msns_utf8) {
  std::vector<std::string> ansi;
  for (const auto& m : msns_utf8) ansi.push_back(FromUtf8Cut(m, CodePage::kAnsi, rec::kExtDivMaxText));
  MutexLock lock(&mu_);
  state_.SetLineMsns(std::move(ansi));
}

void ProtocolEngine::SetRestartMs(int64_t ms) {
  MutexLock lock(&mu_);
  config_.restart_ms = ms;
}

// Setting the same interval again leaves the count running, so changing another fault does not
// shift which answer is dropped.
void ProtocolEngine::SetFaults(const Faults& faults) {
  MutexLock lock(&mu_);
  // "Every N-th answer" counts from the moment the fault is set.
  if (faults.drop_every != faults_.drop_every) answer_count_ = 0;
  faults_ = faults;
}

ProtocolEngine::Faults ProtocolEngine::GetFaults() {
  MutexLock lock(&mu_);
  return faults_;
}

void ProtocolEngine::ClearFaults() {
  MutexLock lock(&mu_);
  faults_ = Faults();
  // Zeroing xoff_until_ takes the XON away from the worker, so it is sent here; otherwise the PC
  // would stay held.
  if (xoff_until_ != 0) {
    xoff_until_ = 0;
    line_->Send(Bytes{frame::kXon}, Clock::NowMs(), nullptr);
  }
}

// sent must not be null here, unlike for the other senders. A second call while an XOFF is active
// replaces the end time, and the worker then sends a single XON. The end is at least 1, as zero
// means no XOFF.
void ProtocolEngine::Xoff(int64_t ms, Sent* sent) {
  MutexLock lock(&mu_);
  *sent = std::make_shared<Event>(Event::Reset::kManual);
  line_->Send(Bytes{frame::kXoff}, Clock::NowMs(), *sent);
  xoff_until_ = std::max<int64_t>(Clock::NowMs() + ms, 1);
  cv_.notify_all();
}

// Returns false at once when no XOFF is active. The lock is released before the wait, so that the
// worker and incoming bytes are not held up while the line writes the XON.
bool ProtocolEngine::EndXoff(int64_t wait_ms) {
  Sent sent;
  {
    MutexLock lock(&mu_);
    if (xoff_until_ == 0) return false;
    xoff_until_ = 0;
    sent = std::make_shared<Event>(Event::Reset::kManual);
    line_->Send(Bytes{frame::kXon}, Clock::NowMs(), sent);
  }
  return sent->Wait(wait_ms);
}

// Runs under mu_. A failure is printed once and then kept quiet until a save has succeeded again;
// the command that caused it is still answered as accepted.
void ProtocolEngine::Save() {
  if (config_.state_file.empty()) return;
  std::string error;
  if (!SaveStateFile(config_.state_file, state_, &error)) {
    if (!save_failed_) std::fprintf(stderr, "nbsim: cannot save the state: %s\n", error.c_str());
    save_failed_ = true;
  } else {
    save_failed_ = false;
  }
}

Json ProtocolEngine::StateJson() {
  // One lock covers the whole dump, so records, counters and queue length belong to the same
  // moment; bytes_out is asked from the line.
  MutexLock lock(&mu_);
  Json s = Json::Object();
  s.Set("records", state_.RecordsJson());
  s.Set("ident", config_.ident);
  Json msns = Json::Array();
  for (const auto& m : state_.LineMsns()) msns.Push(AnsiToUtf8(m));
  s.Set("msns", std::move(msns));
  s.Set("restart_ms", config_.restart_ms);
  s.Set("confirm_wait_ms", config_.confirm_wait_ms);
  s.Set("time_scale", Clock::Scale());
  Json ext = Json::Array();
  for (size_t i = 0; i < 4; ++i) {
    ext.Push(Json::Object()
                 .Set("state", static_cast<int>(ext_state_[i]))
                 .Set("caller", AnsiToUtf8(caller_[i])));
  }
  s.Set("extensions", std::move(ext));
  s.Set("updates", updates_.ToJson());
  s.Set("restarting", Restarting());
  const Counters& c = counters_;
  s.Set("counters", Json::Object()
                        .Set("frames_in", c.frames_in)
                        .Set("frames_out", c.frames_out)
                        .Set("bad_frames", c.bad_frames)
                        .Set("frames_ignored", c.frames_ignored)
                        .Set("answers_sent", c.answers_sent)
                        .Set("answers_suppressed", c.answers_suppressed)
                        .Set("unknown_commands", c.unknown_commands)
                        .Set("bad_data", c.bad_data)
                        .Set("indications_sent", c.indications_sent)
                        .Set("indications_queued", queue_.size())
                        .Set("confirmations_received", c.confirmations_received)
                        .Set("confirmations_refused", c.confirmations_refused)
                        .Set("confirmations_missing", c.confirmations_missing)
                        .Set("unexpected_answers", c.unexpected_answers)
                        .Set("saves", c.saves)
                        .Set("factory_resets", c.factory_resets)
                        .Set("resets", c.resets)
                        .Set("restarts", c.restarts)
                        .Set("bytes_out", line_->BytesWritten()));
  s.Set("faults", Json::Object()
                      .Set("silent", faults_.silent)
                      .Set("drop", faults_.drop_every)
                      .Set("late", faults_.late_ms)
                      .Set("status", faults_.status)
                      .Set("corrupt", faults_.corrupt)
                      .Set("truncate", faults_.truncate)
                      .Set("garbage", faults_.garbage)
                      .Set("xoff", xoff_until_ != 0));
  s.Set("dials", dials_);
  Json rx = Json::Array();
  for (const auto& r : received_) rx.Push(r);
  s.Set("received", std::move(rx));
  return s;
}

}  // namespace nb::sim
