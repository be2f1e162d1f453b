/*
 * Turns the device's status, charge and diversion reports into extension states, sink calls and a
 * collected diversion record. A handler decodes its bytes and confirms the report even when
 * decoding fails, so bad data changes no state but is still answered. For a diversion query,
 * StartDiversionQuery empties the collection, the handler fills it as reports come in, and
 * EndDiversionQuery copies it. Sinks, states and the report time are atomics, while texts and
 * diversion records are copied in and out under their locks.
 */
#include "nbcapi/device/orbis_port_dll.h"

#include "nbcapi/common/debug_log.h"
#include "nbcapi/device/indication_data.h"
#include "nbcapi/platform/clock.h"

namespace nb {
namespace {

// "%d/%m/%Y %H/%M/%S", the time form of the call log line.
std::string LogTime(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d/%02d/%02d", t.day, t.month, t.year,
                t.hour, t.minute, t.second);
  return text;
}

}  // namespace

COrbisPortDll::COrbisPortDll(int model, std::unique_ptr<CapiPath> capi)
    : COrbisPort(model, std::move(capi)) {}

// The link (and with it the reader thread that calls the handlers) must be
// closed before the members the handlers use go.
COrbisPortDll::~COrbisPortDll() {
  // An exception leaving a destructor would end the process, so whatever closing throws is dropped
  // here.
  try {
    CloseLink();
  } catch (...) {
  }
}

void COrbisPortDll::OnStatusInd(const uint8_t* data, size_t size) {
  SendConfirmation(indStatus, 0);
  StatusIndication status;
  if (!DecodeStatusIndication(data, size, LocalTime::Now(), &status)) return;
  for (int i = 0; i < 4; ++i) {
    // exchange stores the new state and returns the old one. Two reports in a row with state 1
    // therefore log and add one call, while the caller's number is refreshed by both.
    bool changed = states_[i].exchange(status.state[i]) != status.state[i];
    {
      MutexLock lock(&caller_mu_);
      callers_[i] = status.caller[i];
    }
    IncomingCallSink* calls = calls_.load();
    if (!changed || status.state[i] == 0 || calls == nullptr) continue;
    NbLog("Anruf um %s NS:%ld (%s) ", LogTime(status.time).c_str(), static_cast<long>(i + 1),
          status.caller[i].c_str());
    CIncomingCall call;
    call.entg = true;
    call.SetSlot(static_cast<uint32_t>(i));
    call.time = status.time;
    call.number = status.caller[i];
    calls->AddIncomingCall(call);
  }
}

void COrbisPortDll::OnNewChargeInd(const uint8_t* data, size_t size) {
  CChargeRecord charge;
  // Loaded once, so the null test and the call use the same pointer even if SetChargeSink swaps it
  // in between.
  ChargeSink* charges = charges_.load();
  if (DecodeChargeIndication(data, size, &charge) && charges != nullptr) {
    charges->AddCharge(charge);
  }
  SendConfirmation(indNewChargeInformation, 0);
}

void COrbisPortDll::OnExternalDiversionInd(const uint8_t* data, size_t size) {
  ExternalDiversionRecord record;
  bool whole = DecodeExternalDiversionIndication(data, size, &record);
  if (whole) {
    NbLog("COrbisPortDll::OnExternalDiversionInd( %s, %s )", record.msn_served.c_str(),
          record.target.c_str());
  }
  SendConfirmation(indExternalDiversion, 0);
  if (!whole) return;
  {
    MutexLock lock(&diversion_mu_);
    collected_.CollectExternalDiversion(record.kind, record.msn_served, record.target);
  }
  // Stored after the record is collected, so a thread that sees the new time can already find the
  // report in the collection.
  last_diversion_ms_.store(Clock::NowMs());
}

bool COrbisPortDll::StartDiversionQuery() {
  ClearCollectedDiversions();
  Clock::SleepMs(4000);
  return Request(reqGetExternalDiversion, nullptr, 0, 2000);
}

int COrbisPortDll::EndDiversionQuery() {
  MutexLock lock(&diversion_mu_);
  saved_ = collected_;
  return 0;
}

DiversionRecord COrbisPortDll::CollectedDiversions() const {
  MutexLock lock(&diversion_mu_);
  return collected_;
}

DiversionRecord COrbisPortDll::SavedDiversions() const {
  MutexLock lock(&diversion_mu_);
  return saved_;
}

void COrbisPortDll::ClearCollectedDiversions() {
  MutexLock lock(&diversion_mu_);
  collected_ = DiversionRecord();
}

uint8_t COrbisPortDll::ExtensionState(int extension) const {
  return extension >= 0 && extension < 4 ? states_[extension].load() : 0;
}

std::string COrbisPortDll::CallerNumber(int extension) const {
  if (extension < 0 || extension >= 4) return std::string();
  MutexLock lock(&caller_mu_);
  return callers_[extension];
}

}  // namespace nb
