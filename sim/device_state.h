// The configuration the simulated device keeps, in its own byte layouts
// (device_records.h), with its factory defaults and its JSON form: each record
// by the name nbctl uses, with the settings' field names, values as the
// library sees them (CLIP/CLIR and misc switch 1 already turned the right way).
//
//   msn               {"MsnTable": [[3 texts] x 4]}
//   prefereddialtone  {"PreferedDialtones": [4]}
//   callwaitingtone   {"CallWaitingTone": [4]}
//   ringcircuit       {"RingCircuit": [4]}
//   hotdiallist       {"HotDialList": [40 texts]}
//   divertdata        {"DivertType": [4], "DivertNumber": [4 texts]}
//   clipclir          {"CLIP": [4], "CLIR": [4], "COLP": [4], "COLR": [4]}
//   misc              {"CallWaitingToneType", "RingSignalType", "FlashType",
//                      "MiscSwitch1", "MiscSwitch2": [4] each, "Text1", "Text2"}
//   ringlock          {"RingLock", "StartHour", "StartMinute", "EndHour",
//                      "EndMinute": [4] each}
//   chargescore       {"Total": [4], "CurrentMonth": 1-12, "Months": [[12] x 4]}
//   externaldiversion [{"Kind": 0-2, "ExtServedNumber": text,
//                       "ExtDivertNumber": text}, ...]
//
// Not thread-safe: the protocol engine owns it under its lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nbcapi/common/json.h"
#include "sim/device_records.h"
#include "sim/frames.h"

namespace nb::sim {

enum class Record {
  kMsn,
  kPreferedDialtone,
  kCallWaitingTone,
  kRingCircuit,
  kHotDialList,
  kDivertData,
  kClipClir,
  kMisc,
  kRingLock,
  kChargeScore,
};

// The record's size in bytes on the wire (without the status byte).
size_t RecordSize(Record r);
// The nbctl name of the record ("msn", "clipclir", ...).
const char* RecordName(Record r);

struct ExternalDiversion {
  uint8_t kind = 0;
  std::string msn;     // ANSI bytes, at most 20
  std::string target;  // ANSI bytes, 1 to 20
};

class DeviceState {
 public:
  DeviceState();  // factory defaults

  // Every record back to the factory defaults, external diversions cleared.
  void FactoryReset();

  // The record's bytes.
  Bytes Read(Record r) const;
  // Replaces the record; false (record unchanged) when `size` is not the
  // record's size. The charge score is read-only on the wire but may be set.
  bool Write(Record r, const uint8_t* data, size_t size);

  // Applies a 44-byte (or longer) external diversion record: an empty target
  // clears that kind, an empty MSN served applies to every MSN of the line.
  // False (nothing changed) for a short record or a kind above 2.
  bool SetExternalDiversion(const uint8_t* data, size_t size);
  // One 48-byte report per stored diversion, in the order they were set.
  std::vector<Bytes> ExternalDiversionReports() const;
  const std::vector<ExternalDiversion>& ExternalDiversions() const { return ext_div_; }
  // The 48-byte report of one diversion (texts cut to 20 bytes).
  static Bytes ExternalDiversionReport(uint8_t kind, const std::string& msn,
                                       const std::string& target);

  // The MSNs of the line (ANSI bytes).
  void SetLineMsns(std::vector<std::string> msns) { line_msns_ = std::move(msns); }
  const std::vector<std::string>& LineMsns() const { return line_msns_; }

  // Adds charge units to an extension's total and its current month.
  void AddCharge(uint8_t slot, uint32_t units);

  Json RecordsJson() const;
  // Loads the records named in `records` (others keep their value); on an
  // error nothing changes and *error names the field.
  bool LoadRecordsJson(const Json& records, std::string* error);

 private:
  std::array<uint8_t, rec::kMsnSize> msn_{};
  std::array<uint8_t, rec::kSwitchSize> prefered_dialtone_{};
  std::array<uint8_t, rec::kSwitchSize> call_waiting_tone_{};
  std::array<uint8_t, rec::kSwitchSize> ring_circuit_{};
  std::array<uint8_t, rec::kHotDialSize> hot_dial_{};
  std::array<uint8_t, rec::kDivertSize> divert_{};
  std::array<uint8_t, rec::kClipClirSize> clip_clir_{};
  std::array<uint8_t, rec::kMiscSize> misc_{};
  std::array<uint8_t, rec::kRingLockSize> ring_lock_{};
  std::array<uint8_t, rec::kChargeScoreSize> charge_score_{};
  std::vector<ExternalDiversion> ext_div_;
  std::vector<std::string> line_msns_;

  uint8_t* Data(Record r);
  const uint8_t* Data(Record r) const { return const_cast<DeviceState*>(this)->Data(r); }
  void SetOne(uint8_t kind, const std::string& msn, const std::string& target);
};

}  // namespace nb::sim
