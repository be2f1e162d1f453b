// COrbisPortDll: the port object the library creates. It replaces the
// indication handlers: extension states with the callers' numbers become
// incoming calls, charge reports become connections, and reported external
// diversions are collected.
//
// The handlers run on the link's reader thread; the sinks are called there,
// after the confirmation for a status report and before it for a charge
// report. The collected diversions are guarded by a lock of their own, so the
// entry points may read them while reports arrive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "nbcapi/config/settings_records.h"
#include "nbcapi/device/call_sinks.h"
#include "nbcapi/device/orbis_port.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

class COrbisPortDll : public COrbisPort {
 public:
  explicit COrbisPortDll(int model, std::unique_ptr<CapiPath> capi = nullptr);
  ~COrbisPortDll() override;

  // Where calls and charges go; null: they are not recorded (the reports
  // are still confirmed). A sink must outlive the link, or be replaced by
  // null before it goes; a report already being handled finishes with the
  // old sink.
  void SetIncomingCallSink(IncomingCallSink* sink) { calls_.store(sink); }
  void SetChargeSink(ChargeSink* sink) { charges_.store(sink); }

  // The external diversion query of the MSN detection: clears the collected
  // diversions, pauses 4000 ms and asks the device; its reports are
  // collected as they come. EndDiversionQuery keeps a copy of what came.
  bool StartDiversionQuery();
  int EndDiversionQuery();

  // The collected diversions and the copy kept by EndDiversionQuery.
  DiversionRecord CollectedDiversions() const EXCLUDES(diversion_mu_);
  DiversionRecord SavedDiversions() const EXCLUDES(diversion_mu_);
  void ClearCollectedDiversions() EXCLUDES(diversion_mu_);
  // Scaled milliseconds (Clock::NowMs) of the last diversion report; 0 for none.
  int64_t LastDiversionReportMs() const { return last_diversion_ms_.load(); }

  // The state and caller last reported for an extension (0 to 3).
  uint8_t ExtensionState(int extension) const;
  std::string CallerNumber(int extension) const;

 protected:
  void OnStatusInd(const uint8_t* data, size_t size) override;
  void OnNewChargeInd(const uint8_t* data, size_t size) override;
  void OnExternalDiversionInd(const uint8_t* data, size_t size) override;

 private:
  std::atomic<IncomingCallSink*> calls_{nullptr};
  std::atomic<ChargeSink*> charges_{nullptr};

  // Reader thread only, but read by the accessors above: atomic bytes and a
  // lock for the texts.
  std::array<std::atomic<uint8_t>, 4> states_{};
  mutable Mutex caller_mu_;
  std::array<std::string, 4> callers_ GUARDED_BY(caller_mu_);

  mutable Mutex diversion_mu_;
  DiversionRecord collected_ GUARDED_BY(diversion_mu_);
  DiversionRecord saved_ GUARDED_BY(diversion_mu_);
  std::atomic<int64_t> last_diversion_ms_{0};
};

}  // namespace nb
